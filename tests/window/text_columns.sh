#!/usr/bin/env bash
# The window on a private 1280×1024 Xvfb shows every pixel column of a 720×400 text screen at
# every scale and scaling mode: the article BEDIENUNG is opened, the screen itself is taken with
# Shift+F12 and the window's contents are read back from the X server. Every ink pixel of the
# screen must leave a trace where it lands in the window (a scale that cannot show the screen's
# width whole is smoothed, never sampled nearest, which drops columns), and a whole factor must
# show the screen exactly.
#
#   text_columns.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool import pngtopnm python3; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=columns
screen=1280x1024x24
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"

check() {  # SCALE MODE
  local scale=$1 mode=$2
  rm -rf "$work/shots" && mkdir -p "$work/shots"
  SDL_AUDIODRIVER=dummy "$diskmag" --scale "$scale" --scaling "$mode" --shot-dir "$work/shots" \
    "$work/disk" >/dev/null 2>&1 &
  program=$!
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$program" --class "^diskmag$" 2>/dev/null | head -1) &&
      [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "no window at --scale $scale --scaling $mode"; exit 1; }
  sleep 1.5
  for key in Down Down Return; do xdotool key --window "$window" "$key"; sleep 0.3; done
  # The article is open once the screen itself is a text screen.
  local deadline=$(($(date +%s) + 60)) verdict=""
  while (($(date +%s) < deadline)); do
    # The window first: the screenshot's note stays over the picture for two seconds.
    sleep 2.5
    import -window "$window" "$work/window.png" 2>/dev/null || continue
    pngtopnm "$work/window.png" >"$work/window.pnm"
    rm -f "$work"/shots/*.png
    xdotool key --window "$window" shift+F12
    sleep 0.5
    local shot
    shot=$(ls "$work"/shots/*.png 2>/dev/null | head -1 || true)
    [[ -n $shot ]] || continue
    pngtopnm "$shot" >"$work/screen.pnm" 2>/dev/null || continue
    local status=0
    verdict=$(python3 "$(dirname "$0")/text_columns.py" "$work/screen.pnm" "$work/window.pnm") ||
      status=$?
    ((status == 2)) || break
  done
  kill "$program" 2>/dev/null && wait "$program" 2>/dev/null || true
  program=""
  echo "--scale $scale --scaling $mode: $verdict"
  [[ $verdict == every* ]] || exit 1
}

for scale in 0 1 2; do
  for mode in sharp integer smooth; do check "$scale" "$mode"; done
done
