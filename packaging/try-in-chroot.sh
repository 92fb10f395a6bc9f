#!/usr/bin/env bash
# Installs a built diskmag package on a fresh Debian 12 in a throwaway chroot and tries it as a
# user would: the program, its manual page and its menu entry. Never touches this machine's own
# system. Needs root, debootstrap and the Debian mirror; takes a few minutes.
#   packaging/try-in-chroot.sh build/package/diskmag_*.deb
set -euo pipefail
deb=$(realpath "${1:?usage: try-in-chroot.sh DISKMAG.deb}")
root=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-chroot-XXXXXX")
chmod 755 "$root"  # the system's own users inside (man, _apt) must reach its files
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq man-db "/tmp/$(basename "$deb")" >/dev/null
in_root diskmag --version
in_root sh -c 'cd /tmp && diskmag --headless --time-limit 0 --script /dev/stdin --shot-dir /tmp <<SCRIPT
wait 2s
shot menu.png
SCRIPT
test -s /tmp/menu.png && echo "headless run: menu screenshot written"'
in_root sh -c 'MANWIDTH=80 man diskmag | head -n 5'
in_root sh -c 'grep "^Exec=" /usr/share/applications/diskmag.desktop'
in_root sh -c 'ls /usr/lib/diskmag 2>/dev/null || true'
echo "the package installs and works on a fresh Debian 12"
