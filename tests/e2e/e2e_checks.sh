# shellcheck shell=bash
# Verdicts and small probes shared by the end-to-end scripts and the package test. A script
# may set E2E_LABEL before sourcing this file to tag its verdict lines ("ok (wine): ...").

FAILURES=0
pass() { echo "ok${E2E_LABEL:+ ($E2E_LABEL)}: $*"; }
fail() {
  echo "FAIL${E2E_LABEL:+ ($E2E_LABEL)}: $*" >&2
  FAILURES=$((FAILURES + 1))
}
# check PASS_TEXT FAIL_TEXT COMMAND...: one verdict on one condition.
check() {
  local passed=$1 failed=$2
  shift 2
  if "$@"; then pass "$passed"; else fail "$failed"; fi
}

# Waits (bounded) for a process we started to end; sets ENDED_STATUS, or fails when it lives on.
wait_for_end() {
  local pid=$1 timeout=$2
  local deadline=$((SECONDS + timeout))
  while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      ENDED_STATUS=timeout
      return 1
    fi
    sleep 0.1
  done
  ENDED_STATUS=0
  wait "$pid" || ENDED_STATUS=$?
}

caption_of() { xdotool getwindowname "$1" 2>/dev/null; }
caption_differs() { [ "$(caption_of "$1")" != "$2" ]; }

# File identity: inode, size, modification time with nanoseconds, content hash. A save
# replaces the file, so any write shows in the inode and the time.
file_state() { echo "$(stat -c '%i %s %y' "$1") $(sha256sum <"$1" | cut -d' ' -f1)"; }

IDLE_PATTERN='^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]'
COUNTDOWN_PATTERN='^Shutdown in progress - time left: -?[0-9]+ h, -?[0-9]+ min, -?[0-9]+ sec\.$'

# Red pixels (red above 200, green and blue below 80) on the Exit button of WINDOW, whose place
# in the client area is fixed by the layout: 256, 336, 81 x 33. Its door glyph has red of its
# own and stays the same during a countdown, so only the difference to the idle button tells.
red_pixels_of_exit_button_area() {
  import -window "$1" -crop "81x33+256+336" +repage txt:- |
    awk 'NR > 1 {
           s = $0; sub(/^[^(]*\(/, "", s); split(s, c, /[,)]/)
           if (c[1] + 0 > 200 && c[2] + 0 < 80 && c[3] + 0 < 80) n++
         } END { print n + 0 }'
}

# Blue pixels (blue above 200, red and green below 80) of a whole window: the sea of the globe
# in the program's icon, which a window without our picture lacks.
blue_pixels_of_window() {
  import -window "$1" txt:- |
    awk 'NR > 1 {
           s = $0; sub(/^[^(]*\(/, "", s); split(s, c, /[,)]/)
           if (c[3] + 0 > 200 && c[1] + 0 < 80 && c[2] + 0 < 80) n++
         } END { print n + 0 }'
}
