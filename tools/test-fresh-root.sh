#!/usr/bin/env bash
# The README's two commands as a newcomer runs them on a fresh machine: a
# minimal Debian 12 root (mmdebstrap --variant=minbase) with this checkout's
# committed HEAD cloned into /root/boussa, where root runs
#   tools/run.sh field --lat 45.3 --lon -75.7
#   tools/test.sh
# So every package the project needs must be installed by its own scripts, and
# every path the tests take must work from under /root (mode 700). The first
# run's output must be the tool's alone: the same as a second run's, once
# everything is installed and built. ../shared/data, when present, is copied to
# /root/shared/data beside the clone, and CI is passed in as it is set here, so
# the run inside is as strict as the one outside.
#
# The root gets the machine's apt sources and options as they are, so it
# reaches the same mirrors. It holds about 3 GB of packages and the builds, and
# is removed afterwards, also when a step fails. Run as root; .ci/run runs this
# after the suite under CI=true.
#   BOUSSA_FRESH_ROOT_DIR  the folder the root is made in (default /var/tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

fail() {
  echo "test-fresh-root: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "must run as root (mmdebstrap --mode=root, chroot, mounts)"
need_packages "${FRESH_ROOT_PACKAGES[@]}"
git diff --quiet HEAD || echo "test-fresh-root: uncommitted changes are left out; testing HEAD" >&2
head=$(git rev-parse HEAD)

parent=${BOUSSA_FRESH_ROOT_DIR:-/var/tmp}
needed_gb=10
df -h "$parent"
free_kb=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
[ "$free_kb" -ge $((needed_gb * 1024 * 1024)) ] ||
  fail "$parent has $((free_kb / 1024 / 1024)) GB free; the root needs about $needed_gb GB"

root=$(realpath "$(mktemp -d "$parent/boussa-fresh-root.XXXXXX")")
chmod 755 "$root" # its /, which apt's and the tests' unprivileged users go through
mounts=()
# Ends what still runs in the root (a Wine server, a browser), unmounts what
# was mounted there, and removes the root unless something is still mounted in
# it (rm stays on the root's own file system in any case).
cleanup() {
  local status=$? pid i left
  trap - EXIT INT TERM HUP
  for _ in 1 2 3 4 5; do
    left=0
    for pid in /proc/[0-9]*; do
      if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
        kill -KILL "${pid#/proc/}" 2>/dev/null || true
        left=1
      fi
    done
    [ "$left" -eq 0 ] && break
    sleep 1
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount --lazy "${mounts[i]}" ||
      echo "test-fresh-root: cannot unmount ${mounts[i]}" >&2
  done
  left=$(findmnt -rn -o TARGET | awk -v root="$root" '$0 == root || index($0, root "/") == 1')
  if [ -n "$left" ]; then
    echo "test-fresh-root: still mounted under $root, left in place: $left" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  df -h "$parent"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "=== test-fresh-root: Debian 12 minbase in $root"
# The setup hook puts the machine's apt configuration in place of the
# generated sources.list before the first apt-get update.
mmdebstrap --variant=minbase --mode=root --format=directory \
  --setup-hook='rm -f "$1/etc/apt/sources.list" && cp -a /etc/apt/. "$1/etc/apt/"' \
  bookworm "$root"
rm -f "$root/etc/resolv.conf"
cat /etc/resolv.conf >"$root/etc/resolv.conf"

# What a booted machine has mounted: processes, devices and pseudo-terminals
# (Chromium, Wine), shared memory (Chromium), a fresh /tmp.
mount_in_root() { # target (in the root), mount arguments...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}
mount_in_root /proc -t proc proc
mount_in_root /sys --bind -o ro /sys
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in_root /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs

git -c advice.detachedHead=false clone --quiet "$PWD" "$root/root/boussa"
[ "$(git -C "$root/root/boussa" rev-parse HEAD)" = "$head" ] || fail "the clone is not at $head"
if [ -d ../shared/data ]; then
  mkdir "$root/root/shared"
  cp -r ../shared/data "$root/root/shared/"
fi
echo "=== test-fresh-root: root ready after ${SECONDS} s; /root/boussa at $head"

# inside COMMAND [FILE]: root's shell runs COMMAND in /root/boussa, its stdout
# into FILE when given. (The chroot's own redirection, not this shell's: the
# cleanup must not write into the root.) It runs in the background, waited for,
# so that a signal to this script starts the cleanup at once.
inside() {
  local run=(chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}"
    CI="${CI:-}" /bin/bash -c "cd /root/boussa && $1")
  if [ $# -eq 2 ]; then
    "${run[@]}" >"$2" &
  else
    "${run[@]}" &
  fi
  wait $!
}
# What the packages installed in the root take, in MB.
installed_mb() {
  inside "dpkg-query -W -f='\${Installed-Size}\n' | awk '{ kb += \$1 } END { print int(kb / 1024) }'"
}
work=$root/tmp
field='tools/run.sh field --lat 45.3 --lon -75.7'
base_mb=$(installed_mb)
echo "=== test-fresh-root: $field"
inside "$field" "$work/first.out"
cat "$work/first.out"
inside "$field" "$work/again.out"
cmp "$work/first.out" "$work/again.out" ||
  fail "the first run's stdout holds more than the tool's output (see above)"
build_mb=$(installed_mb)
echo "=== test-fresh-root: tools/test.sh (after ${SECONDS} s; $((build_mb - base_mb)) MB of packages installed)"
inside tools/test.sh
echo "=== test-fresh-root: both commands passed in a fresh root, in ${SECONDS} s;" \
  "$(($(installed_mb) - base_mb)) MB of packages installed, $(du -sxm "$root" | cut -f1) MB in the root"
