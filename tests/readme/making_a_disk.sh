#!/usr/bin/env bash
# Runs the README's section "Making a disk" as written, in a fresh folder with diskmag on PATH:
# every command but the two that wait for the author (marked "waits for you"). Each must end as
# the section says: check with status 0 or 1 (problems are the author's to fix), the rest with 0.
#
#   making_a_disk.sh README DISKMAG_BINARY
set -euo pipefail
readme=$1
binary=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$(realpath "$binary")" "$work/bin/diskmag"
export PATH="$work/bin:$PATH"
unset DISPLAY WAYLAND_DISPLAY

# The sh block of the section.
awk '/^## Making a disk/{in_section=1} in_section && /^```sh/{in_block=1; next}
     in_block && /^```/{exit} in_block{print}' "$readme" | grep -v 'waits for you' >"$work/steps.sh"
[ -s "$work/steps.sh" ] || { echo "no sh block under \"## Making a disk\""; exit 1; }
cd "$work"
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  echo "\$ $line"
  status=0
  bash -c "$line" || status=$?
  if [[ $line == "diskmag check "* ]]; then
    ((status <= 1)) || { echo "check ended with $status"; exit 1; }
  elif ((status != 0)); then
    echo "ended with $status"
    exit 1
  fi
done <"$work/steps.sh"
test -f mydisk-site/index.html || { echo "export wrote no index.html"; exit 1; }
grep -q "Mein erster Artikel" mydisk-site/index.html || { echo "the new entry is not exported"; exit 1; }
