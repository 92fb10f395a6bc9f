#!/usr/bin/env bash
# --watch in the window on a private Xvfb: with an article open on its second page, a line of that
# page is changed in artikel.dat; the window comes back to the same article on the same page with
# the new text. The window's
# Shift+F12 screenshot (the screen itself) is compared with a headless run of the edited disk
# that opens the same article, until they agree or a generous deadline passes.
#
#   watch_article.sh DISKMAG_BINARY
set -euo pipefail

diskmag=$1
for tool in Xvfb xdotool xdpyinfo pngtopnm; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

name=watch
# shellcheck source=private_xvfb.sh
source "$(dirname "$0")/private_xvfb.sh"
mkdir -p "$work/shots" "$work/expected"

: >"$work/err"
SDL_AUDIODRIVER=dummy "$diskmag" --watch --scale 1 --shot-dir "$work/shots" "$work/disk" \
  >/dev/null 2>"$work/err" &
program=$!
wait_until window_found
wait_settled
# The third entry, the article BEDIENUNG, on its second page; each screen settled before the next
# key.
xdotool key --window "$window" Down Down Return
wait_settled
xdotool key --window "$window" Next
wait_settled

# The edit: the article's 30th line (on the second page) says something else.
python3 - "$work/disk/artikel.dat" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\r\n")
lines[lines.index(b"BEDIENUNG") + 30] = b"GEAENDERT: diese Zeile kam mit --watch."
open(path + ".new", "wb").write(b"\r\n".join(lines))
PY
mv "$work/disk/artikel.dat.new" "$work/disk/artikel.dat"
started=$(date +%s.%N)

# What the edited disk shows with the article open.
printf 'wait 1s\nkey Down\nkey Down\nkey Enter\nwait 1s\nkey PgDn\nwait 500ms\nshot article.png\n' \
  >"$work/script.txt"
"$diskmag" --headless --script "$work/script.txt" --shot-dir "$work/expected" --time-limit 0 \
  "$work/disk" >/dev/null 2>&1 || true
pngtopnm "$work/expected/article.png" >"$work/expected.pnm"

end=$((SECONDS + deadline_s))
while ((SECONDS < end)); do
  if pngtopnm "$(take_shot)" 2>/dev/null | cmp -s - "$work/expected.pnm"; then
    echo "the new text came back on the open article's page after $(echo "$(date +%s.%N) - $started" | bc) s"
    exit 0
  fi
  sleep 0.1
done
echo "the window did not come back to the article with the new text"
exit 1
