#!/usr/bin/env bash
# Installs the build into a staging prefix and checks what a user gets: exactly the expected files,
# a binary that runs from there (its version, a headless tour of the demo disk, its modules found
# beside it), a valid desktop entry and metainfo, and a manual page that renders without warnings.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
stage=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$stage/usr" >/dev/null

# Exactly these files, and the modules in lib/diskmag.
expected=(bin/diskmag share/applications/diskmag.desktop share/man/man1/diskmag.1.gz
  share/metainfo/org.diskmag.diskmag.metainfo.xml share/icons/hicolor/scalable/apps/diskmag.svg
  share/doc/diskmag/README.md share/doc/diskmag/copyright share/doc/diskmag/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/diskmag.png")
done
while IFS= read -r doc; do expected+=("share/doc/diskmag/docs/$doc"); done < <(cd "$source/docs" && find . -type f -printf '%P\n')
while IFS= read -r module; do expected+=("lib/diskmag/$module"); done < <(cd "$build" && find . -maxdepth 1 -name 'diskmag-*.so' -printf '%P\n')
actual=$(cd "$stage/usr" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ from the expected ones:$(diff <(echo "$wanted") <(echo "$actual") | sed 's/^/ /')"

binary="$stage/usr/bin/diskmag"
"$binary" --version | grep -q '^diskmag [0-9]' || fail "--version of the installed binary"

tour=$(mktemp -d "$stage/tour-XXXXXX")
(cd "$tour" && "$binary" --headless --script "$source/disk/tour.txt" --shot-dir "$tour" --wav "$tour/music.wav") ||
  fail "headless tour of the demo disk from the installed binary (status $?)"
[ -s "$tour/00-menu.png" ] || fail "the tour wrote no menu screenshot"
[ -s "$tour/music.wav" ] || fail "the tour wrote no music"

# Modules are loaded from the installed place, never from the build folder.
loaded_from_stage() {  # module name, then the command that makes the binary load it
  local module="$1" log="$stage/$1.log"
  shift
  LD_DEBUG=files "$@" >/dev/null 2>"$log" || true
  grep -q "file=$stage/usr/lib/diskmag/diskmag-$module.so" "$log" ||
    fail "the $module module was not loaded from $stage/usr/lib/diskmag"
  ! grep -q "file=$build/" "$log" || fail "the installed binary loaded a module from the build folder"
}
if [ -e "$stage/usr/lib/diskmag/diskmag-archive.so" ]; then
  (cd "$tour" && "$binary" demo-disk disk >/dev/null && cd disk && zip -qr ../disk.zip .)
  loaded_from_stage archive "$binary" --headless --time-limit 0 "$tour/disk.zip"
fi
if [ -e "$stage/usr/lib/diskmag/diskmag-window.so" ] && command -v xvfb-run >/dev/null; then
  loaded_from_stage window env SDL_AUDIODRIVER=dummy timeout -s TERM 5 xvfb-run -a "$binary"
fi

desktop-file-validate "$stage/usr/share/applications/diskmag.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.diskmag.diskmag.metainfo.xml" >/dev/null ||
  fail "AppStream metainfo"
warnings=$(zcat "$stage/usr/share/man/man1/diskmag.1.gz" | groff -ww -man -Tutf8 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
page=$(MANWIDTH=100 man -l "$stage/usr/share/man/man1/diskmag.1.gz" 2>/dev/null)
for heading in SYNOPSIS OPTIONS KEYS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$heading" <<<"$page" || fail "the manual page has no $heading section"
done
# The page is made from the option table that --help prints: every option is on it.
for option in $("$binary" --help | grep -oE '^  --[a-z-]+'); do
  grep -q -- "$option" <<<"$page" || fail "the manual page lacks $option"
done

[ "$failures" -eq 0 ] && echo "installed tree, binary, desktop entry, metainfo and manual page all good"
exit $((failures > 0))
