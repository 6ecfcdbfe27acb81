#!/usr/bin/env bash
# Runs the administrators' Ansible playbook for real, through Ansible's chroot connection,
# against a throwaway root: the host's /usr, /etc and /var seen through overlays whose writes
# land in a temporary folder, in a mount namespace of their own, so the host is never touched.
# Then checks that the package and the machine plan landed where they should, with root as
# owner and the modes that Veltrane trusts. Needs root and the right to mount (chroot,
# overlays); skipped otherwise, saying why. Also runs inside a chroot, where / is no mount
# point of its own.
#
# The package is the one the package test built (DEB_DIR holds it).
#
#   ansible_deployment_test.sh DEB_DIR PLAYBOOK SETTINGS_WRITER
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 DEB_DIR PLAYBOOK SETTINGS_WRITER" >&2
  exit 2
fi
DEB_DIR=$1
PLAYBOOK=$2
SETTINGS_WRITER=$3
SKIP=77
if [ "$(id -u)" -ne 0 ]; then echo "skipped: needs root for chroot and mounts"; exit $SKIP; fi
for tool in ansible-playbook unshare; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d /var/tmp/veltrane-ansible.XXXXXX)
# The run's folder is a mount of its own, private: what the namespace below mounts in it
# propagates nowhere, not even to the namespace this script started in. (unshare's default
# makes all of / private instead, which fails where / is not a mount point, as in a chroot:
# "cannot change root filesystem propagation".) It is the only mount the host sees, for the
# length of the run.
cleanup() {
  if mountpoint -q "$WORK"; then umount "$WORK" || umount -l "$WORK"; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
if ! mount_error=$(mount --bind "$WORK" "$WORK" 2>&1 && mount --make-private "$WORK" 2>&1); then
  echo "skipped: root here may not mount (a container without CAP_SYS_ADMIN?): ${mount_error%%$'\n'*}"
  exit $SKIP
fi

# shellcheck source=../e2e/e2e_checks.sh
source "$(dirname "$0")/../e2e/e2e_checks.sh"

DEB=$(find "$DEB_DIR" -maxdepth 1 -name 'veltrane_*.deb' 2>/dev/null | head -n 1)
[ -n "$DEB" ] || { echo "no package in $DEB_DIR: the package test builds it" >&2; exit 1; }

# The administrator's plan: program 1 on Mondays at 22:00, power off.
"$SETTINGS_WRITER" "$WORK/VRN20.VRN" --program 1 --days mon --time 22:00 --action poweroff \
  --active >/dev/null
cp "$WORK/VRN20.VRN" "$WORK/plan.expected"
# As it comes out of a user's folder: theirs, owner-only.
chown 65534:65534 "$WORK/VRN20.VRN"
chmod 0600 "$WORK/VRN20.VRN"

# Everything below runs in the namespace; its mounts, all under the private $WORK, end with it.
unshare -m --propagation unchanged bash -euo pipefail -s -- "$WORK" "$DEB" "$PLAYBOOK" \
  <<'INSIDE' >"$WORK/inside.log" 2>&1 ||
WORK=$1 DEB=$2 PLAYBOOK=$3
ROOT=$WORK/root
mkdir -p "$ROOT"/{usr,etc,var,dev,proc,tmp,run,root} "$WORK"/upper "$WORK"/work
chmod 1777 "$ROOT/tmp"
for top in usr etc var; do
  mkdir -p "$WORK/upper/$top" "$WORK/work/$top"
  mount -t overlay overlay \
    -o "lowerdir=/$top,upperdir=$WORK/upper/$top,workdir=$WORK/work/$top" "$ROOT/$top"
done
for link in bin sbin lib lib64; do [ -e "/$link" ] && ln -s "usr/$link" "$ROOT/$link"; done
mount --bind /dev "$ROOT/dev"
mount -t proc proc "$ROOT/proc"
# Whatever the host has there is not the throwaway root's.
rm -rf "$ROOT/etc/xdg/veltrane" "$ROOT/usr/lib/veltrane"
chroot "$ROOT" dpkg --purge veltrane >/dev/null 2>&1 || true

ANSIBLE_LOCAL_TEMP=$WORK/ansible ANSIBLE_REMOTE_TEMP=/tmp/.ansible ANSIBLE_NOCOLOR=1 \
  ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 \
  timeout 300 ansible-playbook -i "$ROOT," -c community.general.chroot "$PLAYBOOK" \
  -e "veltrane_deb=$DEB" -e "veltrane_plan=$WORK/VRN20.VRN"

echo "== landed"
stat -c '%U:%G %a %F %n' "$ROOT/etc/xdg/veltrane" "$ROOT/etc/xdg/veltrane/VRN20.VRN" \
  "$ROOT/usr/lib/veltrane/veltrane" "$ROOT/etc/xdg/autostart/veltrane-autostart.desktop"
cmp "$WORK/plan.expected" "$ROOT/etc/xdg/veltrane/VRN20.VRN" && echo "plan bytes same"
chroot "$ROOT" dpkg-query -W -f='${Package} ${Status}\n' veltrane
INSIDE
  { cat "$WORK/inside.log" >&2; fail "the playbook run in the throwaway root"; }

check_has() {
  if grep -qxF "$1" "$WORK/inside.log"; then pass "$2"; else
    cat "$WORK/inside.log" >&2
    fail "$2: no line '$1'"
  fi
}
R=$WORK/root
check_has "root:root 755 directory $R/etc/xdg/veltrane" "the plan's folder is root's, 0755"
check_has "root:root 644 regular file $R/etc/xdg/veltrane/VRN20.VRN" "the plan is root's, 0644"
check_has "root:root 755 regular file $R/usr/lib/veltrane/veltrane" "the program is installed"
check_has "root:root 644 regular file $R/etc/xdg/autostart/veltrane-autostart.desktop" \
  "the autostart entry is installed"
check_has "plan bytes same" "the plan arrived byte for byte"
check_has "veltrane install ok installed" "dpkg knows the package as installed"
if grep -q "failed=0" "$WORK/inside.log"; then
  pass "the playbook ran without a failed task"
else
  cat "$WORK/inside.log" >&2
  fail "a task failed"
fi
if cmp -s /etc/xdg/veltrane/VRN20.VRN "$WORK/plan.expected"; then
  fail "the plan reached the host's own /etc/xdg"
fi
if ((FAILURES > 0)); then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
