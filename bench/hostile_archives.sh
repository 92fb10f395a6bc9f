#!/usr/bin/env bash
# Time and peak memory of diskmag on hostile archives: names deep or long, entries that expand
# far beyond the archive in formats read through (tar.bz2, tar.xz), many long link targets, and
# the start of zip, cab and tar.gz disks against their folder (instructions counted by
# callgrind). Every archive is made here, in a few seconds; each row is one run of
# `diskmag check` (or of a headless start).
#   bench/hostile_archives.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/diskmag-hostile-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/diskmag" demo-disk "$work/folder" >/dev/null

python3 - "$work" <<'PY'
import bz2, io, lzma, os, sys, tarfile, zipfile
work = sys.argv[1]
folder = os.path.join(work, "folder")

def tar(path, mode, members):
    with tarfile.open(path, mode, format=tarfile.PAX_FORMAT) as archive:
        for info, data in members:
            archive.addfile(info, io.BytesIO(data) if data is not None else None)

def file(name, data=b"x"):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    return info, data

def link(name, target):
    info = tarfile.TarInfo(name)
    info.type = tarfile.SYMTYPE
    info.linkname = target
    return info, None

tar(f"{work}/deep-names.tar.xz", "w:xz", [file("a/" * 2000 + str(i)) for i in range(100)])
tar(f"{work}/long-name.tar", "w", [file("n" * 120_000)])
tar(f"{work}/long-names.tar.xz", "w:xz", [file("n" * 120_000 + str(i)) for i in range(1000)])
tar(f"{work}/long-links.tar.xz", "w:xz",
    [file("LIESMICH.TXT", b"hallo")] + [link(f"L{i}", "./" * 32_000 + "LIESMICH.TXT") for i in range(2000)])

# An 8 GiB entry of zeros in a few KB (bz2) or a MB (xz): the compressed stream is many copies of one stream of
# 64 MiB of zeros, which both formats read as one stream.
def bomb(path, compress, gib):
    header = tarfile.TarInfo("BOMB.TXT")
    header.size = gib << 30
    chunk = compress(bytes(64 << 20))
    with open(path, "wb") as out:
        out.write(compress(header.tobuf(tarfile.PAX_FORMAT)))
        for _ in range((gib << 30) // (64 << 20)):
            out.write(chunk)
        out.write(compress(bytes(1024)))
bomb(f"{work}/bomb.tar.bz2", bz2.compress, 8)
bomb(f"{work}/bomb.tar.xz", lzma.compress, 8)

# The demo disk as a zip, and as a zip of 13.7 MB (the disk beside large stored pictures).
def zipped(path, extra_bytes):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(os.listdir(folder)):
            archive.write(os.path.join(folder, name), name)
        for i in range(extra_bytes // (1 << 20)):
            archive.writestr(f"EXTRA{i:03}.BIN", os.urandom(1 << 20), zipfile.ZIP_STORED)
zipped(f"{work}/demo.zip", 0)
zipped(f"{work}/large.zip", 13 << 20)
with tarfile.open(f"{work}/demo.tar.gz", "w:gz") as archive:
    for name in sorted(os.listdir(folder)):
        archive.add(os.path.join(folder, name), name)
PY
(cd "$work/folder" && gcab -cz "$work/demo.cab" ./* >/dev/null)

measure() {  # label, then the command
  local label=$1 out seconds kilobytes status
  shift
  out=$(mktemp)
  /usr/bin/time -f '%e %M %x' -o "$out" "$@" >/dev/null 2>&1 || true
  read -r seconds kilobytes status < <(tail -1 "$out")
  rm -f "$out"
  printf '%-22s %9s %8.2f %10.1f   %s\n' "$label" "$(du -h "$disk" | cut -f1)" "$seconds" \
    "$(echo "$kilobytes / 1024" | bc -l)" "$status"
}

printf '%-22s %9s %8s %10s   %s\n' archive size seconds "peak MiB" status
for name in deep-names.tar.xz long-name.tar long-names.tar.xz long-links.tar.xz bomb.tar.bz2 bomb.tar.xz; do
  disk="$work/$name"
  measure "$name" "$build/diskmag" check "$disk"
done

# Start: mount and the first menu on the headless clock.
printf 'wait 1s\nshot menu.png\n' >"$work/first-menu.txt"
instructions() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$build/diskmag" --headless --script \
    "$work/first-menu.txt" --shot-dir "$work" "$1" >/dev/null 2>&1 || true
  awk '/^(summary|totals):/ {printf "%.1f M", $2 / 1e6; exit}' "$out"
  rm -f "$out" "$out".*
}
printf '\n%-22s %9s %8s %10s   %s\n' "start of" size seconds "peak MiB" instructions
for name in folder demo.zip large.zip demo.cab demo.tar.gz; do
  disk="$work/$name"
  line=$(measure "$name" "$build/diskmag" --headless --script "$work/first-menu.txt" --shot-dir "$work" "$disk")
  printf '%s\n' "${line% *}   $(instructions "$disk")"
done
