#!/usr/bin/env bash
# Started as from a desktop launcher (no terminal: standard error goes to a file), diskmag on a
# zip without menu.dat says why in a message box as well as on standard error, and exits with
# the program's run-time error 2 once the box is closed with Return.
#
#   error_box.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool xwininfo xprop zip; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

deadline_s=60

# Runs "$@" every 50 ms until it succeeds; fails after the deadline.
wait_until() {
  local end=$((SECONDS + deadline_s))
  until "$@"; do
    ((SECONDS < end)) || { echo "timed out waiting for: $*"; return 1; }
    sleep 0.05
  done
}

name=error-box
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"

echo "no disk" >"$work/readme.txt"
(cd "$work" && zip -q other.zip readme.txt)

SDL_AUDIODRIVER=dummy "$diskmag" "$work/other.zip" </dev/null >"$work/out" 2>"$work/err" &
program=$!

# The box: a dialog window named "diskmag" (xdotool does not read its UTF-8 name); the program's
# own window, gone by then, is no dialog.
box_shown() {
  local window
  for window in $(xwininfo -root -children | awk '/"diskmag"/ { print $1 }'); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
      box=$window
      return 0
    fi
  done
  return 1
}
wait_until box_shown
grep -q "other.zip holds no menu.dat" "$work/err" || { echo "no message on standard error"; exit 1; }

# Return until the program has gone: the box may take keys a moment after it is mapped.
program_gone() {
  xdotool windowfocus "$box" key Return 2>/dev/null || true
  ! kill -0 "$program" 2>/dev/null
}
wait_until program_gone
status=0
wait "$program" || status=$?
program=""
((status == 2)) || { echo "exit status $status, not 2"; cat "$work/err"; exit 1; }
echo "the message box came, and Return closed it: exit status 2"
