#!/usr/bin/env bash
# Installs a built diskmag package on a fresh Debian 12 in a throwaway chroot and tries it as a
# user would: the program, a headless run, its manual page, its menu entry, and its window on the
# demo disk under Xvfb (the window module loaded, a SIGTERM ending it with status 0). Never touches
# this machine's own system. Needs root, debootstrap and the Debian mirror; takes a few minutes.
# Prints one line per step; the tools' own output is shown only when a step fails.
#   packaging/try-in-chroot.sh build/package/diskmag_*_amd64.deb
set -euo pipefail
deb=$(realpath "${1:?usage: try-in-chroot.sh DISKMAG.deb}")
root=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-chroot-XXXXXX")
chmod 755 "$root"  # the system's own users inside (man, _apt) must reach its files
log="$root.log"
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root" "$log"
}
trap cleanup EXIT

# Runs a step quietly; on failure shows what it wrote and stops.
quietly() {
  "$@" >"$log" 2>&1 || {
    local status=$?
    cat "$log" >&2
    echo "failed (status $status): $*" >&2
    exit 1
  }
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

quietly debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
quietly in_root apt-get update -q
quietly in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q man-db xvfb xauth \
  x11-utils mailcap xdg-utils "/tmp/$(basename "$deb")"
echo "installed: $(in_root diskmag --version | head -n 1)"

in_root sh -c 'cd /tmp && diskmag --headless --script /dev/stdin --shot-dir /tmp <<SCRIPT && test -s menu.png
wait 2s
shot menu.png
close
SCRIPT' && echo "headless run: menu screenshot written, status 0"
echo "manual page: $(in_root sh -c 'MANWIDTH=80 man diskmag 2>/dev/null' | grep -m 1 '^ *diskmag - ' | sed 's/^ *//')"
echo "menu entry: $(in_root grep '^Exec=' /usr/share/applications/diskmag.desktop)"
echo "modules: $(in_root ls /usr/lib/diskmag | tr '\n' ' ')"
# The desktop's types: diskmag opens a disk's menu.dat and claims no archive.
echo "mailcap: $(in_root grep diskmag /etc/mailcap | cut -d';' -f1 | tr '\n' ' ')"
echo "default for application/zip: '$(in_root xdg-mime query default application/zip)'," \
  "for a disk's menu.dat: $(in_root xdg-mime query default application/x-diskmag-menu)"

# The window on the demo disk under Xvfb, without a sound device.
cat >"$root/tmp/window-check.sh" <<'CHECK'
#!/bin/sh
SDL_AUDIODRIVER=dummy diskmag >/tmp/window-out.txt 2>&1 &
pid=$!
tries=0
until xwininfo -root -tree | grep -q diskmag; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "no diskmag window after 60 s" && cat /tmp/window-out.txt && exit 1
  fi
  sleep 0.2
done
grep -q /usr/lib/diskmag/diskmag-window.so "/proc/$pid/maps" || {
  echo "the window module is not loaded" && exit 1
}
size=$(xwininfo -root -tree | grep diskmag | grep -o '[0-9]*x[0-9]*+' | head -n 1 | tr -d +)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "diskmag ended with status $status after SIGTERM" && exit 1; }
[ ! -s /tmp/window-out.txt ] || { echo "diskmag wrote:" && cat /tmp/window-out.txt && exit 1; }
echo "window: the demo disk in a ${size} window, shown by /usr/lib/diskmag/diskmag-window.so; SIGTERM ended it with status 0"
CHECK
in_root xvfb-run -a -s "-screen 0 1280x1024x24" sh /tmp/window-check.sh
echo "the package installs and works on a fresh Debian 12"
