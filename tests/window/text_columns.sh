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

# A screenshot's size, from its PNG header.
png_size() {
  python3 -c 'import struct, sys; print("%dx%d" % struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:]))' "$1"
}
menu_shown() { [[ $(png_size "$1") == 640x480 ]]; }
text_screen_shown() { [[ $(png_size "$1") == 720x400 ]]; }

# The window read back once; the verdict on it in $verdict, success when every column shows (the
# screenshot's note over the picture fails it until the note is gone).
window_keeps_the_columns() {
  import -window "$window" "$work/window.png" 2>/dev/null || return 1
  pngtopnm "$work/window.png" >"$work/window.pnm"
  verdict=$(python3 "$(dirname "$0")/text_columns.py" "$work/screen.pnm" "$work/window.pnm") &&
    [[ $verdict == every* ]]
}

check() {  # SCALE MODE
  local scale=$1 mode=$2
  rm -rf "$work/shots" && mkdir -p "$work/shots"
  : >"$work/err"
  SDL_AUDIODRIVER=dummy "$diskmag" --scale "$scale" --scaling "$mode" --shot-dir "$work/shots" \
    "$work/disk" >/dev/null 2>"$work/err" &
  program=$!
  wait_until window_found
  wait_settled menu_shown
  xdotool key --window "$window" Down Down Return
  wait_settled text_screen_shown
  pngtopnm "$settled" >"$work/screen.pnm"
  verdict=""
  wait_until window_keeps_the_columns || true
  kill "$program" 2>/dev/null && wait "$program" 2>/dev/null || true
  program=""
  echo "--scale $scale --scaling $mode: $verdict"
  [[ $verdict == every* ]] || exit 1
}

for scale in 0 1 2; do
  for mode in sharp integer smooth; do check "$scale" "$mode"; done
done
