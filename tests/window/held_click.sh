#!/usr/bin/env bash
# A real X click on "Ende" of the text-file lister, in the window on a private Xvfb: held 150 ms it
# returns to the menu and launches nothing (the menu's rebuild outlasts it); held a second it
# returns to the menu and relaunches the title under the reset pointer. Shift+F12 screenshots
# show which screen is up; every wait is for what they show, with a generous deadline.
#
#   held_click.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool xdpyinfo pngtopnm pamcut pnmtoplainpnm; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=held-click
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"

# The colour at (3, 210) of a screenshot (red, green, blue): the menu's grey list, or a text
# page's blue.
colour_of() { pngtopnm "$1" | pamcut -left 3 -top 210 -width 1 -height 1 | pnmtoplainpnm | tail -1 | xargs; }
grey() { read -r r g b <<<"$1"; ((r > 140 && g > 140 && b > 140)); }
blue() { read -r r g b <<<"$1"; ((r < 80 && g < 80 && b > 140)); }
menu_shown() { grey "$(colour_of "$1")"; }
page_shown() { blue "$(colour_of "$1")"; }

# Starts diskmag on the demo disk and opens "Liesmich" from the menu once each has settled; its
# shot in $liesmich.
open_liesmich() {
  mkdir -p "$work/shots"
  : >"$work/err"
  SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 --shot-dir "$work/shots" "$work/disk" >/dev/null 2>"$work/err" &
  program=$!
  wait_until window_found
  wait_settled menu_shown
  xdotool key --window "$window" Down Down Down Return
  wait_settled page_shown
  liesmich=$settled
}

stop_program() {
  kill "$program"
  wait "$program" || true
  program=""
}

press_ende() {
  xdotool mousemove --window "$window" 530 472
  xdotool mousedown 1
}

# Held 150 ms (the press's length is what the test is about): the menu comes back and stays.
open_liesmich
press_ende
sleep 0.15
xdotool mouseup 1
wait_settled menu_shown || { echo "a short click on Ende did not return to the menu"; exit 1; }
stop_program

# Held a second: back in the menu while the button is still down, the menu launches the title
# under the reset pointer (Vorwort, whose screen is not Liesmich's).
open_liesmich
press_ende
sleep 1
xdotool mouseup 1
wait_settled page_shown && ! cmp -s "$settled" "$liesmich" || { echo "a click held a second did not relaunch"; exit 1; }
stop_program
echo "held 150 ms: back to the menu, which stayed; held 1 s: another title launched"
