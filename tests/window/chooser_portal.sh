#!/usr/bin/env bash
# Where the desktop runs a portal with a file chooser, the window's chooser offers it: on the
# test's own session bus a stand-in portal (fake_portal.py) is cancelled the first time and
# answers with a disk's folder the second; "diskmag --choose" (no recent disks) opens with "a
# folder..." of the desktop's chooser selected, Return asks the portal for a folder over the
# window, the chooser comes back after the cancel, and Return again opens the disk the portal
# answers (the window's title names it).
#
#   chooser_portal.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$(realpath "$1")
for tool in Xvfb xdotool xdpyinfo xprop dbus-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
/usr/bin/python3 -c "import dbus, gi" 2>/dev/null || { echo "skipped: no python3-dbus, python3-gi"; exit 77; }

name=chooser-portal
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"
bus="" portal=""
trap '[[ -n $portal ]] && kill "$portal"; [[ -n $bus ]] && kill "$bus"; cleanup' EXIT

exec 4<> >(:)
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
bus=$!
bus_known() { [[ -s $work/bus ]]; }
wait_until bus_known
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")

cp -r "$work/disk" "$work/Aprilheft"
mkdir -p "$work/shots" "$work/elsewhere"
/usr/bin/python3 "$(dirname "$0")/fake_portal.py" "$work/calls" "" "$work/Aprilheft" &
portal=$!
portal_runs() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null | grep -q true
}
wait_until portal_runs

start_chooser_elsewhere
calls_made() { (($(wc -l <"$work/calls" 2>/dev/null || echo 0) >= $1)); }
xdotool key --window "$window" Return
wait_until calls_made 1
wait_settled
title_is "diskmag — Demo" || { echo "a cancelled desktop chooser opened a disk"; exit 1; }
xdotool key --window "$window" Return
wait_until title_is "diskmag — Aprilheft"
expected="OpenFile title=Open a disk: its folder parent=x11 directory=True filters=0"
[[ $(sort -u "$work/calls") == "$expected" ]] && calls_made 2 ||
  { echo "the portal was asked otherwise: $(cat "$work/calls")"; exit 1; }
echo "the desktop's file chooser (a stand-in portal) opened $work/Aprilheft"
