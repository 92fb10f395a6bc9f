#!/usr/bin/env bash
# The chooser opens a disk from the list of recent disks, with the binary on a private Xvfb: a
# disk opened from the command line goes to the top of the list in the state folder; "diskmag
# --choose" started afterwards in a folder without menu.dat shows the demo disk with the chooser
# open over it, and Return opens the disk opened last (the window's title then names it).
#
#   chooser_recent.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$(realpath "$1")
for tool in Xvfb xdotool xdpyinfo xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=chooser
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"
list="$XDG_STATE_HOME/diskmag/recent-disks"
cp -r "$work/disk" "$work/Aprilheft"
mkdir -p "$work/shots" "$work/elsewhere"

# Ends the program as a window close does: exit status 0.
stop_program() {
  kill -TERM "$program"
  local status=0
  wait "$program" || status=$?
  program=""
  ((status == 0)) || { echo "exit status $status, not 0: $(cat "$work/err")"; exit 1; }
}

: >"$work/err"
SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 "$work/Aprilheft" >/dev/null 2>"$work/err" &
program=$!
wait_until window_found
[[ $(head -1 "$list") == "$work/Aprilheft" ]] || { echo "not in the list: $(cat "$list")"; exit 1; }
stop_program

start_chooser_elsewhere
xdotool key --window "$window" Return
wait_until title_is "diskmag — Aprilheft"
stop_program
echo "the chooser opened $work/Aprilheft from the list of recent disks"
