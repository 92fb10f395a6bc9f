#!/usr/bin/env bash
# A collection's export at scale: DISKS generated disks (the demo disk and variants with a word of
# their own in the foreword, every tenth one "Seltenwort", half folders, half zips) exported with
# -j all cores, at DISKS/4, DISKS/2 and DISKS (time linear in disks?); then a second run with
# nothing changed; the search index's size; and the search's time in headless Chromium for the
# word of a tenth of the issues (bench/collection_search.py).
#   bench/collection_scale.sh [BUILD_DIR] [DISKS]       (1000 disks write about 4 GB)
set -euo pipefail
build=$(realpath "${1:-build}")
disks="${2:-1000}"
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-collection-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/diskmag" demo-disk "$work/demo" >/dev/null

# Disk NUMBER into the collection: the demo disk, its foreword starting with a word of its own.
make_disk() {
  local number=$1 folder="$work/disk-$1"
  cp -r "$work/demo" "$folder"
  local word="Wort$number"
  [ $((number % 10)) -eq 0 ] && word="Seltenwort $word"
  python3 - "$folder/artikel.dat" "$word" <<'PY'
import pathlib, sys
path = pathlib.Path(sys.argv[1])
path.write_bytes(path.read_bytes().replace(b"\r\nVORWORT\r\n", b"\r\nVORWORT\r\n" + sys.argv[2].encode() + b"\r\n", 1))
PY
  local target="$work/source/$((number / 100))"
  mkdir -p "$target"
  if [ $((number % 2)) -eq 0 ]; then
    mv "$folder" "$target/ausgabe-$number"
  else
    (cd "$folder" && zip -qr "$target/ausgabe-$number.zip" .) && rm -rf "$folder"
  fi
}

seconds() { echo "scale=2; ($2 - $1) / 1000000000" | bc; }

made=0
for size in $((disks / 4)) $((disks / 2)) "$disks"; do
  while [ "$made" -lt "$size" ]; do make_disk "$made"; made=$((made + 1)); done
  rm -rf "$work/site"
  start=$(date +%s%N)
  "$build/diskmag" export "$work/source" "$work/site" >/dev/null
  end=$(date +%s%N)
  echo "$size disks, -j $(nproc): $(seconds "$start" "$end") s"
done
start=$(date +%s%N)
"$build/diskmag" export "$work/source" "$work/site" >/dev/null
end=$(date +%s%N)
echo "second run, nothing changed: $(seconds "$start" "$end") s"
echo "site: $(du -sh "$work/site" | cut -f1); search-index.js: $(du -b "$work/site/search-index.js" | cut -f1) bytes"
/usr/bin/python3 "$(dirname "$0")/collection_search.py" "$work/site" Seltenwort
