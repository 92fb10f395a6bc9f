#!/usr/bin/env bash
# A disk folder dropped onto the window through the XDND protocol, as a file manager drops it
# (xdnd_drop), on a private Xvfb with a window manager (openbox, which reparents the window into
# its frame as desktops do): the window takes the drop, the program stops and the shell
# starts on the dropped disk, which the window's title names and whose menu the screen's text
# (Ctrl+Shift+C, read with xclip) shows. The folder's name has a blank and an umlaut, which the
# drop carries percent-encoded.
#
#   drop_disk.sh DISKMAG_BINARY XDND_DROP_BINARY
set -euo pipefail

diskmag=$1
xdnd_drop=$2
for tool in Xvfb xdotool xdpyinfo xwininfo xclip xprop openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=drop-disk
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"
mkdir -p "$work/shots"

openbox --sm-disable >/dev/null 2>&1 &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null; cleanup' EXIT
# The manager is up once the root window names its check window.
manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until manager_running

# The second disk: the demo disk with another second title.
second="$work/Zweite Ausgabe ä"
"$diskmag" demo-disk "$second" >/dev/null
title="Gezogen und fallen gelassen"
printf 'n            Zum Anfang\r\naVORWORT     %s\r\n' "$title" >"$second/menu.dat"

: >"$work/err"
SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 --shot-dir "$work/shots" "$work/disk" >/dev/null 2>"$work/err" &
program=$!
wait_until window_found
# In the manager's frame: its parent is no longer the root window.
root_window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
framed() { [[ $(xwininfo -children -id "$window" | awk '/Parent window id:/ { print $4 }') != "$root_window" ]]; }
wait_until framed
wait_settled

"$xdnd_drop" "$window" "$second"

# Copies with Ctrl+Shift+C until the clipboard's second line is the dropped disk's title.
dropped_menu_shown() {
  xdotool key --window "$window" ctrl+shift+c
  [[ $(xclip -o -selection clipboard 2>/dev/null | sed -n 2p) == "$title" ]]
}
wait_until dropped_menu_shown
xprop -id "$window" _NET_WM_NAME | grep -q "Zweite Ausgabe ä" ||
  { echo "the window's title does not name the dropped disk: $(xprop -id "$window" _NET_WM_NAME)"; exit 1; }
kill -0 "$program" || { echo "diskmag ended: $(cat "$work/err")"; exit 1; }
echo "the dropped disk's menu came up, its window in the manager's frame: $title"
