#!/usr/bin/env bash
# The colour reduction of `diskmag convert` against ImageMagick's on the two photographs of
# bench/photographs.md: PSNR (dB, higher is closer) of each reduced picture to its photograph, at
# 16 colours (640×480) and 256 colours (320×200), plain and dithered (Floyd–Steinberg on both
# sides). Prints one row per case.
#
#   bench/colour_reduction.sh [DISKMAG_BINARY]
#
# Needs imagemagick and netpbm (Debian), and fetches python3-skimage with `apt-get download`
# (its two photographs are only read; the package is not installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
diskmag=${1:-$root/build/diskmag}
magick=$(command -v convert-im6.q16 || command -v magick || true)
compare=$(command -v compare-im6.q16 || command -v compare || true)
for tool in "$magick" "$compare" pngtopnm pamcut pnmtopng pcxtoppm; do
  [[ -n $tool ]] && command -v "$tool" >/dev/null || {
    echo "needs imagemagick and netpbm: apt-get install imagemagick netpbm" >&2
    exit 1
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq python3-skimage 2>/dev/null)
data=usr/lib/python3/dist-packages/skimage/data
dpkg-deb --fsys-tarfile "$work"/python3-skimage_*.deb |
  tar -x -C "$work" "./$data/motorcycle_left.png" "./$data/coffee.png"

# photo, crop (width x height + left + top), colours
cases=(
  "motorcycle_left 640x480+50+10 16"
  "coffee 320x200+140+100 256"
)
psnr() { "$compare" -metric PSNR "$1" "$2" null: 2>&1 | awk '{printf "%.1f", $1}'; }

printf '| photograph | colours | dither | diskmag convert | ImageMagick |\n|---|---|---|---|---|\n'
for entry in "${cases[@]}"; do
  read -r photo crop colours <<<"$entry"
  IFS='x+' read -r width height left top <<<"$crop"
  source="$work/$photo.png"
  pngtopnm "$work/$data/$photo.png" |
    pamcut -left "$left" -top "$top" -width "$width" -height "$height" | pnmtopng >"$source"
  for dither in no yes; do
    flag=() magickDither=(+dither)
    [[ $dither == yes ]] && flag=(--dither) magickDither=(-dither FloydSteinberg)
    "$diskmag" convert --colours "$colours" "${flag[@]}" "$source" "$work/ours.pcx" >/dev/null
    pcxtoppm "$work/ours.pcx" 2>/dev/null | pnmtopng >"$work/ours.png"
    "$magick" "$source" "${magickDither[@]}" -colors "$colours" "$work/theirs.png"
    printf '| %s %s | %s | %s | %s dB | %s dB |\n' "$photo" "${width}x$height" "$colours" "$dither" \
      "$(psnr "$source" "$work/ours.png")" "$(psnr "$source" "$work/theirs.png")"
    rm -f "$work/ours.pcx"
  done
done
