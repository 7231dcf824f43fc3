#!/usr/bin/env bash
# Checks that the README's two commands work on a really fresh machine: builds a
# minimal Debian 12 (debootstrap's minbase variant) in a folder, installs only
# git in it, clones this repository's last commit into it and runs, as root,
#   ./make.sh demo
#   ./make.sh test
# then installs and removes the Debian package that `make package` writes.
# Usage (as root): scripts/fresh-debian-check.sh [FOLDER]   (default .cache/fresh-debian)
# The bare system stays in FOLDER.base, so a second run skips debootstrap and
# starts again from the same fresh copy; remove both folders to start over.
# Environment: MIRROR (default: the first Debian mirror apt is configured with);
# JOBS, passed on to make (default: every core).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-$repo/.cache/fresh-debian}
say() { echo "fresh-debian: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian: run as root (debootstrap and chroot need it)" >&2
  exit 1
fi
"$repo/scripts/install-deps.sh" --build-only debootstrap git

# The mirror this machine's apt uses, so the new system reaches it the same way.
mirror=${MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(grep -hE '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -v security | sed -E 's/^URIs: *//; s/^deb (\[[^]]*\] )?//' | awk '{print $1; exit}' || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

base=$target.base
if [ ! -x "$base/usr/bin/apt-get" ]; then
  say "debootstrap --variant=minbase bookworm $base $mirror"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
fi
say "a fresh copy of the bare system in $target"
# Never remove through a mount left from an interrupted run (/dev is bound in).
if awk -v t="$target/" 'index($2 "/", t) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
  echo "fresh-debian: something is still mounted below $target: unmount it first" >&2
  exit 1
fi
rm -rf "$target"
cp -a "$base" "$target"

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
}
trap unmount_all EXIT
mount_into() { # TYPE-OR-BIND SOURCE DIR
  mkdir -p "$target$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$target$3"; else mount -t "$1" "$2" "$target$3"; fi
  mounted+=("$target$3")
}
mount_into proc proc /proc
mount_into sysfs sys /sys
mount_into bind /dev /dev
mount_into devpts devpts /dev/pts
mount_into tmpfs tmpfs /dev/shm
cp /etc/resolv.conf "$target/etc/resolv.conf"
# The same apt settings (a proxy, say) as this machine.
cp /etc/apt/apt.conf.d/* "$target/etc/apt/apt.conf.d/" 2>/dev/null || true

in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb ${JOBS:+JOBS=$JOBS} "$@" </dev/null
}

say "installing git, the one thing the README assumes"
in_root sh -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq && apt-get install -y -qq --no-install-recommends git ca-certificates'
if in_root sh -c 'command -v make' >/dev/null; then
  echo "fresh-debian: make is already installed in $target: not a fresh system (remove the folder)" >&2
  exit 1
fi

say "cloning $(git -C "$repo" rev-parse --short HEAD)"
rm -rf "$target/root/zarvex"
git clone -q --no-hardlinks "$repo" "$target/root/zarvex"

start=$(date +%s)
in_root sh -c 'cd /root/zarvex && ./make.sh demo'
demo_done=$(date +%s)
in_root sh -c 'cd /root/zarvex && ./make.sh test'
test_done=$(date +%s)
say "make demo took $((demo_done - start)) s, make test $((test_done - demo_done)) s"

say "the Debian package installs, runs from /usr/bin and removes cleanly"
in_root sh -c 'cd /root/zarvex && make package'
in_root sh -c 'export DEBIAN_FRONTEND=noninteractive; cd /root/zarvex/dist && apt-get install -y -qq ./zarvex_*.deb'
in_root sh -c 'test "$(command -v zarvex-render)" = /usr/bin/zarvex-render && zarvex-render --version && zarvex-render --list | grep -q "classic flanger"'
in_root sh -c 'export DEBIAN_FRONTEND=noninteractive; apt-get remove -y -qq zarvex && test ! -e /usr/bin/zarvex-render && test ! -e /usr/lib/vst/Zarvex.so'
say "passed"
