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

# Why no private mount namespace can be made here; nothing when one can. It needs root, and a
# root directory that is a mount point: unshare makes / private, which fails in a chroot.
private_mounts_refusal() {
  local error
  if [ "$(id -u)" -ne 0 ]; then
    echo "a private mount namespace needs root"
  elif ! command -v unshare >/dev/null; then
    echo "a private mount namespace needs unshare"
  elif ! error=$(unshare -m --propagation private true 2>&1); then
    if ! mountpoint -q /; then
      echo "/ is not a mount point here (a chroot?), so no private mount namespace can be made"
    else
      echo "no private mount namespace can be made here: ${error%%$'\n'*}"
    fi
  fi
}

caption_of() { xdotool getwindowname "$1" 2>/dev/null; }
caption_differs() { [ "$(caption_of "$1")" != "$2" ]; }

# File identity: inode, size, modification time with nanoseconds, content hash. A save
# replaces the file, so any write shows in the inode and the time.
file_state() { echo "$(stat -c '%i %s %y' "$1") $(sha256sum <"$1" | cut -d' ' -f1)"; }

# check_saved FILE BEFORE WHAT: WHAT (the end that was asked for) wrote the settings FILE
# anew, 1281 bytes; BEFORE is its file_state from before.
check_saved() {
  local file=$1 before=$2 what=$3 after
  after=$(file_state "$file")
  if [ "$after" != "$before" ] && [ "$(stat -c %s "$file")" = 1281 ]; then
    pass "$what saved the settings (1281 bytes)"
  else
    fail "no save by $what: $before -> $after"
  fi
}

IDLE_PATTERN='^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]'
COUNTDOWN_PATTERN='^Shutdown in progress - time left: -?[0-9]+ h, -?[0-9]+ min, -?[0-9]+ sec\.$'

# pure_pixels WINDOW CHANNEL [CROP]: the pixels of the window (or of the CROP geometry of it)
# whose CHANNEL (1 red, 2 green, 3 blue) is above 200 while the other two are below 80.
pure_pixels() {
  import -window "$1" ${3:+-crop "$3" +repage} txt:- |
    awk -v k="$2" 'NR > 1 {
           s = $0; sub(/^[^(]*\(/, "", s); split(s, c, /[,)]/)
           n += c[k] + 0 > 200 && c[1 + k % 3] + 0 < 80 && c[1 + (k + 1) % 3] + 0 < 80
         } END { print n + 0 }'
}

# Red pixels on the Exit button of WINDOW, whose place in the client area is fixed by the
# layout: 256, 336, 81 x 33. Its door glyph has red of its own and stays the same during a
# countdown, so only the difference to the idle button tells.
red_pixels_of_exit_button_area() { pure_pixels "$1" 1 "81x33+256+336"; }

# Blue pixels of a whole window: the sea of the globe in the program's icon, which a window
# without our picture lacks.
blue_pixels_of_window() { pure_pixels "$1" 3; }

# check_red_abort IDLE_RED COUNTER...: the Exit button shows "&Abort!" in large red letters,
# "E&xit" is black: the red that COUNTER... prints (run again for two seconds, since the caption
# may change before the button is repainted) is well above the idle button's IDLE_RED.
check_red_abort() {
  local idle=$1 abort deadline=$((SECONDS + 2))
  shift
  while :; do
    abort=$("$@") || abort=error
    if [[ $idle =~ ^[0-9]+$ && $abort =~ ^[0-9]+$ ]] && ((abort >= idle + 30)); then break; fi
    ((SECONDS >= deadline)) && break
    sleep 0.2
  done
  echo "red pixels on the Exit button during the countdown: $abort"
  if [[ $idle =~ ^[0-9]+$ && $abort =~ ^[0-9]+$ ]] && ((abort >= idle + 30)); then
    pass "the Exit button shows the red Abort caption"
  else
    fail "no red Abort caption on the Exit button (idle $idle, countdown $abort red pixels)"
  fi
}
