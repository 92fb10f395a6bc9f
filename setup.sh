#!/usr/bin/env bash
# Builds diskmag on a Debian 12 machine and runs it or its tests.
#   ./setup.sh run [diskmag options]   build, then run the shell (the built-in demo disk)
#   ./setup.sh test                    build, then run every test
# Both install the Debian packages they need when run as root, or print the apt-get line.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
  libgtest-dev libbenchmark-dev xvfb xauth sox clang libclang-rt-14-dev)

ensure_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "diskmag needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISKMAG_WERROR=ON >/dev/null
  cmake --build build
}

command="${1:-}"
shift || true
case "$command" in
  run)
    ensure_packages
    build
    exec ./build/diskmag "$@"
    ;;
  test)
    ensure_packages
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run [options] | test" >&2
    exit 2
    ;;
esac
