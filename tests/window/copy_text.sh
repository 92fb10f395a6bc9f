#!/usr/bin/env bash
# Ctrl+Shift+C in the window on a private Xvfb puts the screen's text on the clipboard as UTF-8:
# on the menu its titles, in an article the article's lines (its first line first), read back
# with xclip as any other program would.
#
#   copy_text.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool xdpyinfo xclip python3; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=copy-text
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"
mkdir -p "$work/shots"

: >"$work/err"
SDL_AUDIODRIVER=dummy "$diskmag" --scale 1 --shot-dir "$work/shots" "$work/disk" >/dev/null 2>"$work/err" &
program=$!
wait_until window_found
wait_settled

# The disk's own texts, CP437 to UTF-8, trailing blanks dropped: the second title of menu.dat
# and the first line of the article BEDIENUNG.
expected() {
  python3 - "$work/disk" "$1" <<'PY'
import sys
disk, what = sys.argv[1], sys.argv[2]
if what == "title":
    line = open(disk + "/menu.dat", "rb").read().split(b"\r\n")[1][13:]
else:
    lines = open(disk + "/artikel.dat", "rb").read().split(b"\r\n")
    line = lines[lines.index(b"BEDIENUNG") + 1]
print(line.decode("cp437").rstrip())
PY
}

# Copies with Ctrl+Shift+C until the clipboard's line `$1` (1 the first) is `$2`.
clipboard_line_is() {
  xdotool key --window "$window" ctrl+shift+c
  [[ $(xclip -o -selection clipboard 2>/dev/null | sed -n "$1p") == "$2" ]]
}

title=$(expected title)
wait_until clipboard_line_is 2 "$title"
echo "the menu's second title came from the clipboard: $title"

# The third entry, the article BEDIENUNG.
xdotool key --window "$window" Down Down Return
wait_settled
first=$(expected article)
wait_until clipboard_line_is 1 "$first"
echo "the article's first line came from the clipboard: $first"
