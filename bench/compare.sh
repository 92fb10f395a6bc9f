#!/usr/bin/env bash
# diskmag side by side with the programs users would otherwise use, on the same inputs (the demo
# disk's pictures and first module): instruction counts by callgrind and time ratios measured
# alternately in this one run, then the whole-process figures (start to first screenshot, peak
# memory) and the window's CPU use under Xvfb. Prints one table with the targets.
#
#   bench/compare.sh
#
# Installs the peers and tools from Debian with apt-get when run as root (else prints the
# apt-get line and stops), builds diskmag in build-compare (Release, benchmarks on) and the
# peer programs of bench/peers/. COMPARE_ROUNDS (default 5) sets the alternating runs per time
# ratio, WINDOW_CPU_SECONDS (default 20) the window's measuring interval.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-compare"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
  libgtest-dev libbenchmark-dev valgrind time xvfb xauth xdotool python3
  xmp libxmp-dev openmpt123 libopenmpt-dev mikmod libmikmod-dev netpbm imagemagick python3-pil
  ffmpeg libsdl2-image-dev)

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

/usr/bin/python3 "$root/bench/compare.py" "$build" "$peers" "$work"
