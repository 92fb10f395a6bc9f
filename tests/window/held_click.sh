#!/usr/bin/env bash
# A real X click on "Ende" of the text-file lister, in the window on a private Xvfb: held 150 ms it
# returns to the menu and launches nothing (the menu's rebuild outlasts it); held a second it
# relaunches the title under the reset pointer. Shift+F12 screenshots show which screen is up.
#
#   held_click.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool pngtopnm pamcut pnmtoplainpnm; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=held-click
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"

# The colour at (3, 210) of the newest Shift+F12 screenshot (red, green, blue): the menu's grey list, or
# a text page's blue.
shot_colour() {
  local shot
  shot=$(ls -t "$work"/shots/*.png | head -1)
  pngtopnm "$shot" | pamcut -left 3 -top 210 -width 1 -height 1 | pnmtoplainpnm | tail -1 | xargs
}

# Opens "Liesmich", clicks Ende held for $1 seconds, waits, takes a screenshot.
run_click() {
  mkdir -p "$work/shots"
  SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 --shot-dir "$work/shots" "$work/disk" >/dev/null 2>&1 &
  local program=$!
  local window=""
  for _ in $(seq 100); do
    # By class: the UTF-8 title is past what xdotool reads without a locale of its own.
    window=$(xdotool search --pid "$program" --class "^diskmag$" 2>/dev/null | head -1) &&
      [[ -n $window ]] && break
    sleep 0.1
  done
  sleep 1.5
  for key in Down Down Down Return; do xdotool key --window "$window" "$key"; sleep 0.2; done
  sleep 1.5
  xdotool mousemove --window "$window" 530 472
  sleep 0.3
  xdotool mousedown 1
  sleep "$1"
  xdotool mouseup 1
  sleep 2
  xdotool key --window "$window" shift+F12  # the screen itself, at its own size
  sleep 0.5
  kill "$program"
  wait "$program" || true
}

run_click 0.15
short=$(shot_colour)
run_click 1
long=$(shot_colour)
echo "held 150 ms: $short; held 1 s: $long"
grey() { read -r r g b <<<"$1"; ((r > 140 && g > 140 && b > 140)); }
blue() { read -r r g b <<<"$1"; ((r < 80 && g < 80 && b > 140)); }
grey "$short" || { echo "a short click on Ende did not return to the menu"; exit 1; }
blue "$long" || { echo "a click held a second did not relaunch"; exit 1; }
