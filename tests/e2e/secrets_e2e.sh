#!/usr/bin/env bash
# The real program in dry-run mode, running at once a program that holds a logon password, with
# Qt's log sent to standard error: neither standard output nor standard error may show the
# password, plain or scrambled, and the settings file the program saves, and the folder it makes
# for it, are their owner's only.
#
#   secrets_e2e.sh VELTRANE SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 VELTRANE SETTINGS_WRITER" >&2
  exit 2
fi
VELTRANE_BUILT=$1
SETTINGS_WRITER=$2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-secrets.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
APP="$WORK/app"
# The plan starts beside the executable, where earlier versions kept it, so that the program's
# own save makes the user's settings folder and the file in it.
FORMER="$APP/VRN20.VRN"
CONFIG="$WORK/config"
SETTINGS="$CONFIG/veltrane/VRN20.VRN"
mkdir -p "$APP" "$WORK/home"
mkdir -m 700 "$WORK/runtime"
cp "$VELTRANE_BUILT" "$APP/veltrane"

PASSWORD='Pl41n-S3cret'
"$SETTINGS_WRITER" "$FORMER" --program 3 --delay 0 --action reboot --user alice \
  --password "$PASSWORD" --autologon
chmod 0644 "$FORMER"

status=0
(cd "$APP" && exec env VELTRANE_DRY_RUN=1 QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1 \
  XDG_RUNTIME_DIR="$WORK/runtime" VELTRANE_LOCK_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$CONFIG" timeout 60 ./veltrane 3) >"$WORK/out" 2>"$WORK/err" ||
  status=$?

python3 - "$SETTINGS" "$WORK/out" "$WORK/err" "$PASSWORD" "$status" <<'CHECK'
import os, stat, sys

settings, out, err, password, status = sys.argv[1:]
plain = password.encode()
image = open(settings, "rb").read()
# Program 3 starts at 202; its password is a counted string at 56 within the record.
length = image[202 + 56]
scrambled = image[202 + 57:202 + 57 + length]
failures = []

def check(ok, passed, failed):
    print(("ok: " + passed) if ok else ("FAIL: " + failed))
    if not ok:
        failures.append(failed)

check(status == "0", "the run ended by itself", f"the run ended with status {status}")
check(len(image) == 1281, "settings file is 1281 bytes", f"settings file is {len(image)} bytes")
check(length == len(plain) and scrambled != plain, "the file holds the password scrambled",
      "the file does not hold the password scrambled")
mode = stat.S_IMODE(os.stat(settings).st_mode)
check(mode == 0o600, "settings file is owner-only (0600)", f"settings file mode is {mode:04o}")
mode = stat.S_IMODE(os.stat(os.path.dirname(settings)).st_mode)
check(mode == 0o700, "settings folder is owner-only (0700)", f"settings folder mode is {mode:04o}")
streams = {"standard output": open(out, "rb").read(), "standard error": open(err, "rb").read()}
check(b"veltrane: dry run: reboot (not forced)\n" in streams["standard error"],
      "the dry-run line names the reboot", "no dry-run line for the reboot")
for name, data in streams.items():
    for form, secret in (("plain", plain), ("scrambled", scrambled)):
        check(secret not in data, f"no {form} password on {name}",
              f"the {form} password reaches {name}")
if failures:
    sys.stderr.write("--- standard error of the run:\n" + streams["standard error"].decode(errors="replace"))
    sys.exit(1)
CHECK
