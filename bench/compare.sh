#!/usr/bin/env bash
# diskmag side by side with the programs users would otherwise use, on the same inputs: the demo
# disk's pictures and first module, and pictures made from two photographs that a Debian package
# ships (bench/photographs.md), dithered by `diskmag convert --dither` as an author would make
# them. Instruction counts by callgrind and time ratios measured alternately in this one run,
# in-process loops against in-process loops and whole processes against whole processes, then
# the memory and wake-ups of the headless run and the window. Prints one table with every goal's
# verdict and notes on what differs between the two sides of each row.
#
#   bench/compare.sh
#
# Installs the peers and tools from Debian with apt-get when run as root (else prints the
# apt-get line and stops), fetches the photographs' package with `apt-get download` (its files
# are only read, it is not installed), builds diskmag in build-compare (Release, benchmarks on)
# and the peer programs of bench/peers/. COMPARE_ROUNDS (default 15) sets the alternating runs
# per time ratio, COMPARE_CPU the core every measured process is pinned to (default the last),
# WINDOW_CPU_SECONDS (default 20) the window's measuring interval.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-compare"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libdeflate-dev
  libcli11-dev libarchive-dev libspeexdsp-dev libasound2-dev nettle-dev nlohmann-json3-dev
  libgtest-dev libbenchmark-dev valgrind time xvfb xauth xdotool python3 util-linux xmp libxmp-dev
  openmpt123 libopenmpt-dev mikmod libmikmod-dev netpbm imagemagick python3-pil ffmpeg
  libsdl2-image-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "bench/compare.sh needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

echo "building diskmag and its benchmarks in $build ..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKMAG_BENCH=ON \
  -DDISKMAG_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

peers="$build/peers"
mkdir -p "$peers"
cc_peer() { cc -O2 -Wall -o "$peers/$1" "$root/bench/peers/$1.c" "${@:2}"; }
cc_peer xmp_render $(pkg-config --libs libxmp)
cc_peer openmpt_render $(pkg-config --libs libopenmpt)
cc_peer mikmod_render -lmikmod
cc_peer sdl_image_decode $(pkg-config --cflags --libs SDL2_image)
cp "$root/bench/peers/pillow_decode.py" "$peers/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/diskmag" demo-disk "$work/disk" >/dev/null

# The photographs (bench/photographs.md): package, file in it, crop, and the picture made of it.
photographs=(
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png 640x480+50+10 16 FOTO16.PCX"
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/coffee.png 320x200+140+100 256 FOTO256.PCX"
  "python3-skimage usr/lib/python3/dist-packages/skimage/data/coffee.png 320x200+140+100 256 FOTO256.LBM"
)
mkdir -p "$work/photos" "$work/debs"
for entry in "${photographs[@]}"; do
  read -r package file crop colours picture <<<"$entry"
  if [ ! -f "$work/debs/$package/$file" ]; then
    (cd "$work/debs" && apt-get download -qq "$package" 2>/dev/null)
    dpkg-deb --fsys-tarfile "$work/debs/${package}"_*.deb | tar -x -C "$work/debs" --one-top-level="$package" "./$file"
  fi
  IFS='x+' read -r width height left top <<<"$crop"
  pngtopnm "$work/debs/$package/$file" |
    pamcut -left "$left" -top "$top" -width "$width" -height "$height" |
    pnmtopng >"$work/photos/${picture%.*}.png"
  "$build/diskmag" convert --colours "$colours" --dither "$work/photos/${picture%.*}.png" \
    "$work/photos/$picture" >/dev/null
done

/usr/bin/python3 "$root/bench/compare.py" "$build" "$peers" "$work"
