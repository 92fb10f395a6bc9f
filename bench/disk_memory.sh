#!/usr/bin/env bash
# Peak host memory (the largest resident set, by GNU time) of diskmag runs that meet a file of
# 2 GB (sparse: it costs no disk space): each viewer, the two listers, the music, check and export,
# each beside the same run on the demo disk's own file. Files are read on demand, so the peak should
# not follow the file's size.
#   bench/disk_memory.sh [path/to/diskmag]
set -euo pipefail
binary=$(realpath "${1:-build/diskmag}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$binary" demo-disk small >/dev/null
cp -r small big
size=2000000000

# The demo file grown to 2 GB with a hole after its own bytes.
grow() { truncate -s "$size" "big/$1"; }
for file in FRAKTAL.PCX KUGELN.PCX ABEND.LBM LIESMICH.TXT artikel.dat mod1.mod; do grow "$file"; done

printf 'wait 2s\nkey Esc\nwait 1s\nkey Esc\nwait 1s\n' >view.txt
printf 'wait 1s\nclick left 598 192\nwait 2s\nclick left 30 190\n' >music.txt

# peak LABEL COMMAND...: the largest resident set in KB of the command on each disk.
peak() {
  local label=$1 disk kb=()
  shift
  for disk in small big; do
    /usr/bin/time -f %M -o rss.txt "${@//DISK/$disk}" >/dev/null 2>&1 || true
    kb+=("$(tail -1 rss.txt)")
  done
  printf '%-34s %10s KB %10s KB\n' "$label" "${kb[0]}" "${kb[1]}"
}

printf '%-34s %13s %13s\n' "run" "demo file" "2 GB file"
peak "full-screen picture (p)" "$binary" view --headless --kind p --script view.txt --time-limit 5 DISK/FRAKTAL.PCX
peak "PCX viewer (q)" "$binary" view --headless --kind q --script view.txt --time-limit 5 DISK/KUGELN.PCX
peak "ILBM viewer (l)" "$binary" view --headless --kind l --script view.txt --time-limit 5 DISK/ABEND.LBM
peak "graphics-mode lister (g)" "$binary" view --headless --kind g --script view.txt --time-limit 5 DISK/LIESMICH.TXT
peak "text-mode lister (a)" "$binary" view --headless --kind a --article VORWORT --script view.txt --time-limit 5 DISK/artikel.dat
peak "music (mod1.mod from the menu)" "$binary" --headless --script music.txt --time-limit 5 DISK
peak "check" "$binary" check DISK
peak "export (copies the originals)" "$binary" export DISK export-DISK
