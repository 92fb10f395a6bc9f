#!/usr/bin/env bash
# Installs the build into a staging prefix and checks what a user gets: exactly the expected files,
# a binary that runs from there (its version, a headless tour of the demo disk, its modules found
# beside it), a valid desktop entry and metainfo, a MIME type that claims a disk's menu.dat and
# nothing else, and a manual page that renders without warnings.
#   check_install.sh BUILD_DIR SOURCE_DIR WEB (WEB: ON when the build makes the web page)
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
web=$3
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
  share/mime/packages/diskmag.xml share/metainfo/org.diskmag.diskmag.metainfo.xml
  share/icons/hicolor/scalable/apps/diskmag.svg share/doc/diskmag/README.md
  share/doc/diskmag/LICENSE share/diskmag/collection-search.js)
[ "$web" = ON ] && expected+=(share/diskmag/index.html share/diskmag/served/demo-disk.js
  share/diskmag/served/diskmag.wasm share/diskmag/served/diskmag.wasm.js share/diskmag/served/index.html)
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

# A collection's site from the installed binary alone: the search's script comes from share/diskmag.
(cd "$tour" && mkdir -p sammlung && "$binary" demo-disk sammlung/eins >/dev/null &&
  "$binary" export sammlung site >/dev/null) || fail "export of a collection by the installed binary"
[ -s "$tour/site/search.js" ] || fail "the installed binary's collection site has no search"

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
appstreamcli validate --pedantic --no-net "$stage/usr/share/metainfo/org.diskmag.diskmag.metainfo.xml" >/dev/null ||
  fail "AppStream metainfo"

# The desktop as it sees the installed tree alone: a disk's menu.dat in any case is diskmag's own
# type, which diskmag opens; no archive type names diskmag.
desktop="$stage/desktop"
mkdir -p "$desktop/config" "$desktop/disk"
cp -r "$stage/usr/share" "$desktop/share"
rm -rf "$desktop/share/doc"
update-mime-database "$desktop/share/mime"
update-desktop-database "$desktop/share/applications"
in_desktop() {
  env PATH="$stage/usr/bin:$PATH" XDG_DATA_HOME="$desktop/none" XDG_DATA_DIRS="$desktop/share" \
    XDG_CONFIG_HOME="$desktop/config" XDG_CONFIG_DIRS="$desktop/config" "$@"
}
for name in menu.dat MENU.DAT Menu.Dat; do
  printf 'a artikel.dat Titel\r\n' >"$desktop/disk/$name"  # an empty file is text/plain
  type=$(in_desktop gio info -a standard::content-type "$desktop/disk/$name" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-diskmag-menu ] || fail "$name is of type '$type', not application/x-diskmag-menu"
  rm "$desktop/disk/$name"
done
# gio's answer is taken whole before it is searched: under pipefail, grep -q leaving at its first
# match would end gio by SIGPIPE and fail the check.
default_app=$(in_desktop gio mime application/x-diskmag-menu)
grep -q "^Default application.*: diskmag.desktop" <<<"$default_app" ||
  fail "diskmag is not the default application of a disk's menu.dat"
for type in application/zip application/x-tar application/x-cd-image application/x-7z-compressed; do
  ! grep -q diskmag <<<"$(in_desktop gio mime "$type")" || fail "diskmag claims $type"
done
warnings=$(zcat "$stage/usr/share/man/man1/diskmag.1.gz" | groff -ww -man -Tutf8 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
page=$(MANWIDTH=100 man -l "$stage/usr/share/man/man1/diskmag.1.gz" 2>/dev/null)
for heading in SYNOPSIS OPTIONS KEYS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
  grep -q "^$heading" <<<"$page" || fail "the manual page has no $heading section"
done
# The page is made from the option table that --help prints: every option is on it.
for option in $("$binary" --help | grep -oE '^  --[a-z-]+'); do
  grep -q -- "$option" <<<"$page" || fail "the manual page lacks $option"
done

[ "$failures" -eq 0 ] && echo "installed tree, binary, desktop entry, metainfo and manual page all good"
exit $((failures > 0))
