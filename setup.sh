#!/usr/bin/env bash
# Builds diskmag on a Debian 12 machine and runs it or its tests.
#   ./setup.sh run [diskmag options]   build, then run the shell on the built-in demo disk in a
#                                      window; without a display, a headless tour of the disk
#                                      whose screenshots and music go into ./tour/
#   ./setup.sh test [--quick]          build, then run every test: the normal suite, the web
#                                      page's browser tests, the Debian package's build and
#                                      checks, the same suite under AddressSanitizer with
#                                      UndefinedBehaviorSanitizer and under ThreadSanitizer, then
#                                      each fuzzer for FUZZ_SECONDS (60); --quick runs the normal
#                                      suite and the browser tests only
#   ./setup.sh package                 make the Debian packages (diskmag and diskmag-dbgsym) in
#                                      build/package/ with dpkg-buildpackage, and check them
#   ./setup.sh web                     build the web page: build/web/index.html, one file that
#                                      opens from the local disk (demo disk inside), and
#                                      build/web/served/, the page for a web server
#   ./setup.sh publish SOURCE OUT      build the web page, then write OUT with `diskmag export`:
#                                      the site of SOURCE (a disk, an archive or a folder of
#                                      disks) with every issue playable, a static folder ready to
#                                      upload; the disks `diskmag check` finds problems in are
#                                      listed at the end
# All install the Debian packages they need when run as root, or print the apt-get line.
set -euo pipefail
caller=$(pwd)  # relative paths on the command line are the caller's
cd "$(dirname "$0")"

# What building and running need.
run_packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libspeexdsp-dev libasound2-dev
  libdbus-1-dev libpng-dev libjpeg62-turbo-dev libdeflate-dev libcli11-dev libarchive-dev nettle-dev
  nlohmann-json3-dev esbuild node-lunr python3-fonttools)
# The suite's libraries and the tools its tests drive.
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev gcab zip bc xvfb xauth sox
  netpbm strace desktop-file-utils appstream lintian man-db groff-base xdotool xclip libx11-dev
  x11-utils imagemagick libglib2.0-bin shared-mime-info dosfstools mtools dbus-daemon python3-dbus
  python3-gi openbox)
# The web page's build and its browser tests.
web_packages=(emscripten chromium chromium-driver python3-selenium)
# The Debian package's build (with the web page) and its checks.
package_packages=("${web_packages[@]}" python3 debhelper devscripts lintian)

# The packages building and running need and any given as arguments. apt-get's output is shown
# only when it fails.
ensure_packages() {
  local missing=()
  for p in "${run_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    echo "diskmag needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing the Debian packages diskmag needs: ${missing[*]}"
  local log
  log=$(mktemp)
  if ! { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "apt-get failed (its output is above)" >&2
    exit 1
  fi
  rm -f "$log"
}

# The build, with the web page (build/web/index.html) when the first argument is ON and the
# tests when the second is (both OFF when not given).
build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISKMAG_WERROR=ON \
    -DDISKMAG_WEB="${1:-OFF}" -DDISKMAG_TESTS="${2:-OFF}" >/dev/null
  cmake --build build
}

# A path of the command line as the caller meant it.
from_caller() {
  case "$1" in
    /*) echo "$1" ;;
    *) echo "$caller/$1" ;;
  esac
}

# The site of a disk or a folder of disks, then the disks the check finds problems in. A single
# disk is exported as a collection of one (a copy beside it in a folder of its own).
publish() {
  local source="$1" out="$2" collection="$1" status=0 problems=()
  if [ ! -d "$source" ] || ls "$source" | grep -qix menu.dat; then
    collection=$(mktemp -d)
    cp -r -- "$source" "$collection/"
  fi
  build/diskmag export "$collection" "$out" || status=$?
  if [ -f "$out/collection.json" ]; then
    while IFS= read -r disk; do
      build/diskmag check "$collection/$disk" >/dev/null 2>&1 </dev/null || problems+=("$disk")
    done < <(python3 -c 'import json, sys; [print(i["source"]) for i in json.load(open(sys.argv[1]))["issues"]]' \
      "$out/collection.json")
  fi
  [ "$collection" = "$source" ] || rm -rf -- "$collection"
  if [ ${#problems[@]} -gt 0 ]; then
    echo "Problem disks (diskmag check says what and where):"
    [ "$collection" = "$source" ] && printf '  %s\n' "${problems[@]/#/$source/}" || echo "  $source"
  fi
  [ -f "$out/collection.json" ] && echo "Serve it with: python3 -m http.server -d $out"
  return "$status"
}

web_tests() {
  /usr/bin/python3 tests/web/web_test.py build/diskmag build/web/index.html src/host/web/publish.py
}

# The sanitizer suites over every test, then each libFuzzer harness from its seed corpus, the
# fuzzers side by side on all cores.
sanitizer_and_fuzz_suites() {
  local preset
  for preset in asan tsan; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
  done
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target $(basename -s .cpp fuzz/*_fuzz.cpp)
  fuzz/run_all.sh -t "${FUZZ_SECONDS:-60}" -j "$(nproc)" build-fuzz
}

# The Debian source and binary packages, built by dpkg-buildpackage (without the suite, which has
# its own command) from a copy of the source tree in build/package/source, so that they land in
# build/package/; then the package's control data and contents listed, its programs' hardening
# checked (control flow protection is no default flag of Debian 12), and lintian.
package() {
  local dir=build/package
  rm -rf "$dir" && mkdir -p "$dir/source"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$dir/source"
  else
    tar --exclude='./build*' --exclude=./tour -cf - . | tar -xf - -C "$dir/source"
  fi
  (cd "$dir/source" && DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -j"$(nproc)" >../build.log 2>&1) || {
    tail -n 40 "$dir/build.log" >&2
    echo "dpkg-buildpackage failed; the whole log is $(pwd)/$dir/build.log" >&2
    return 1
  }
  local deb
  deb=$(ls "$dir"/diskmag_*.deb)
  dpkg-deb -I "$deb"
  dpkg-deb -c "$deb"
  local unpacked="$dir/unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  local modules="$unpacked/usr/lib/diskmag"
  hardening-check --quiet --nocfprotection "$unpacked/usr/bin/diskmag" \
    $(ls "$modules"/*.so | grep -v '/diskmag-digest\.so$')
  # The digest module only hands nettle's calls on and keeps no array on its stack, so the
  # compiler gives it no stack guard to find.
  hardening-check --quiet --nocfprotection --nostackprotector "$modules/diskmag-digest.so"
  lintian --pedantic --fail-on error,warning "$dir"/diskmag_*.dsc "$deb"
  # The debug symbols' package takes no overrides: its Maintainer names the project, which
  # publishes no mail address, as debian/diskmag.lintian-overrides says for the package itself.
  lintian --pedantic --fail-on error,warning --suppress-tags malformed-contact \
    "$dir"/diskmag-dbgsym_*.deb
  echo "Package: $(pwd)/$deb"
}

command="${1:-}"
shift || true
case "$command" in
  run)
    ensure_packages
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running a headless tour of the"
      echo "demo disk instead, which visits every entry and plays both modules."
      rm -rf tour && mkdir -p tour
      status=0
      ./build/diskmag --headless --script disk/tour.txt --shot-dir tour --wav tour/music.wav ||
        status=$?
      echo "Screenshots (PNG) and the music (music.wav) of the tour are in $(pwd)/tour/"
      exit "$status"
    fi
    exec ./build/diskmag "$@"
    ;;
  test)
    ensure_packages "${test_packages[@]}" "${package_packages[@]}"
    build ON ON
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    web_tests
    [ "${1:-}" = "--quick" ] && exit 0
    package
    sanitizer_and_fuzz_suites
    ;;
  package)
    ensure_packages "${package_packages[@]}"
    package
    ;;
  web)
    ensure_packages "${web_packages[@]}"
    build ON
    echo "The page: $(pwd)/build/web/index.html (open it in a browser); for a web server: build/web/served/"
    ;;
  publish)
    [ $# -eq 2 ] || { echo "usage: $0 publish SOURCE OUT" >&2; exit 2; }
    ensure_packages "${web_packages[@]}"
    build ON >/dev/null
    publish "$(from_caller "$1")" "$(from_caller "$2")"
    ;;
  *)
    echo "usage: $0 run [options] | test [--quick] | package | web | publish SOURCE OUT" >&2
    exit 2
    ;;
esac
