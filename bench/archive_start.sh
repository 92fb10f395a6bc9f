#!/usr/bin/env bash
# Wall time from start to the first complete menu frame (a headless run that stops at its first
# screenshot) for the demo disk as a folder and as archives of several kinds, alternating runs.
#   bench/archive_start.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds="${2:-20}"
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-archive-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/diskmag" demo-disk "$work/folder" >/dev/null
(cd "$work/folder" && zip -qr "$work/mag.zip" . && tar -czf "$work/mag.tar.gz" . && tar -cJf "$work/mag.tar.xz" .)
printf 'wait 1s\nshot menu.png\nclose\n' >"$work/first-menu.txt"
disks=("$work/folder" "$work/mag.zip" "$work/mag.tar.gz" "$work/mag.tar.xz")
declare -A total
for ((round = 0; round < rounds; ++round)); do
  for disk in "${disks[@]}"; do
    start=$(date +%s%N)
    "$build/diskmag" --headless --script "$work/first-menu.txt" --shot-dir "$work" "$disk" >/dev/null 2>&1 || true
    total[$disk]=$((${total[$disk]:-0} + $(date +%s%N) - start))
  done
done
printf '%-12s %s\n' disk "ms to the first menu (mean of $rounds)"
for disk in "${disks[@]}"; do
  printf '%-12s %.1f\n' "$(basename "$disk")" "$(echo "${total[$disk]} / $rounds / 1000000" | bc -l)"
done
