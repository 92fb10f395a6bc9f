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

deadline_s=60
# A screen is taken as settled when its screenshots stay the same for this long.
settled_s=1


# Runs "$@" every 50 ms until it succeeds; fails after the deadline.
wait_until() {
  local end=$((SECONDS + deadline_s))
  until "$@"; do
    ((SECONDS < end)) || { echo "timed out waiting for: $*; the program said: $(cat "$work/err")"; return 1; }
    sleep 0.05
  done
}

name=held-click
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"

shots_saved() { grep -c "^diskmag: screenshot " "$work/err" || true; }
more_shots_than() { (($(shots_saved) > $1)); }

# Takes a Shift+F12 screenshot (the screen itself, at its own size) once the window says it saved
# it; prints its path.
take_shot() {
  local before
  before=$(shots_saved)
  xdotool key --window "$window" shift+F12
  wait_until more_shots_than "$before"
  grep "^diskmag: screenshot " "$work/err" | tail -1 | sed 's/^diskmag: screenshot //'
}

# The colour at (3, 210) of a screenshot (red, green, blue): the menu's grey list, or a text
# page's blue.
colour_of() { pngtopnm "$1" | pamcut -left 3 -top 210 -width 1 -height 1 | pnmtoplainpnm | tail -1 | xargs; }
grey() { read -r r g b <<<"$1"; ((r > 140 && g > 140 && b > 140)); }
blue() { read -r r g b <<<"$1"; ((r < 80 && g < 80 && b > 140)); }

# Waits until the screen shows a colour that `$1` (grey or blue) accepts and has stayed the same
# for settled_s: the program has done what the input before led to. The last shot in $settled.
wait_settled() {
  local end=$((SECONDS + deadline_s)) shot previous="" since=0
  while ((SECONDS < end)); do
    shot=$(take_shot)
    if [[ -n $previous ]] && cmp -s "$shot" "$previous" && "$1" "$(colour_of "$shot")"; then
      if (($(date +%s%N) - since >= settled_s * 1000000000)); then
        settled=$shot
        return 0
      fi
    else
      since=$(date +%s%N)
    fi
    previous=$shot
    sleep 0.1
  done
  echo "timed out waiting for a settled $1 screen"
  return 1
}

window_found() {
  if ! kill -0 "$program" 2>/dev/null; then
    echo "diskmag ended before its window came: $(cat "$work/err")"
    echo "Xvfb on $DISPLAY: $(kill -0 "$xvfb" 2>/dev/null && echo running || echo gone)," \
      "$(display_answers && echo answering || echo not answering)"
    exit 1
  fi
  # By class: the UTF-8 title is past what xdotool reads without a locale of its own.
  window=$(xdotool search --pid "$program" --class "^diskmag$" 2>/dev/null | head -1) && [[ -n $window ]]
}

# Starts diskmag on the demo disk and opens "Liesmich" from the menu once each has settled; its
# shot in $liesmich.
open_liesmich() {
  mkdir -p "$work/shots"
  : >"$work/err"
  SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 --shot-dir "$work/shots" "$work/disk" >/dev/null 2>"$work/err" &
  program=$!
  wait_until window_found
  wait_settled grey
  xdotool key --window "$window" Down Down Down Return
  wait_settled blue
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
wait_settled grey || { echo "a short click on Ende did not return to the menu"; exit 1; }
stop_program

# Held a second: back in the menu while the button is still down, the menu launches the title
# under the reset pointer (Vorwort, whose screen is not Liesmich's).
open_liesmich
press_ende
sleep 1
xdotool mouseup 1
wait_settled blue && ! cmp -s "$settled" "$liesmich" || { echo "a click held a second did not relaunch"; exit 1; }
stop_program
echo "held 150 ms: back to the menu, which stayed; held 1 s: another title launched"
