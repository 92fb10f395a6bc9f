#!/usr/bin/env python3
"""Publishes a disk as a static web folder: OUT/index.html (the page, with the disk's name in its
published mark) and the page's files beside it (the served page's wasm, the wasm as a script for
the local disk, the demo disk's script), OUT/disk/ (the disk's files) and OUT/disk.json (their list,
their bytes in all and the disk's name), which the page reads when a web server serves it. Usage: publish.py PAGE DISK OUT. Exit status 1 when the disk is refused
or OUT is in the way, 0 when the folder was written."""
import html
import json
import os
import shutil
import sys


# The served page's files that it loads from beside it.
PAGE_COMPANIONS = ("diskmag.wasm", "diskmag.wasm.js", "demo-disk.js")


def refuse(message):
    print(f"diskmag publish: {message}", file=sys.stderr)
    sys.exit(1)


def disk_files(disk):
    """The disk's regular files, relative with '/' separators; links are left out, so that
    nothing outside the disk is published."""
    files = []
    for folder, subfolders, names in os.walk(disk):
        subfolders[:] = sorted(s for s in subfolders if not os.path.islink(os.path.join(folder, s)))
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                files.append(os.path.relpath(path, disk).replace(os.sep, "/"))
    return files


def main():
    if len(sys.argv) != 4:
        print("usage: publish.py PAGE DISK OUT", file=sys.stderr)
        sys.exit(2)
    page, disk, out = sys.argv[1:]
    if not os.path.isdir(disk):
        refuse(f"{disk} is not a folder")
    if not any(name.lower() == "menu.dat" for name in os.listdir(disk)):
        refuse(f"{disk} holds no menu.dat")
    if os.path.exists(out) and (not os.path.isdir(out) or os.listdir(out)):
        refuse(f"{out} is in the way (it exists and is not an empty folder)")
    files = disk_files(disk)
    companions = [name for name in PAGE_COMPANIONS if os.path.isfile(os.path.join(os.path.dirname(page), name))]
    title = os.path.basename(os.path.abspath(disk))
    mark = '<meta name="diskmag-published" content="">'
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if mark not in text:
        refuse(f"{page} lacks its published mark")
    os.makedirs(os.path.join(out, "disk"), exist_ok=True)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(text.replace(mark, f'<meta name="diskmag-published" content="{html.escape(title)}">', 1))
    for name in companions:
        shutil.copyfile(os.path.join(os.path.dirname(page), name), os.path.join(out, name))
    for path in files:
        target = os.path.join(out, "disk", *path.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(disk, *path.split("/")), target)
    total = sum(os.path.getsize(os.path.join(out, "disk", *path.split("/"))) for path in files)
    with open(os.path.join(out, "disk.json"), "w", encoding="utf-8") as listing:
        json.dump({"title": title, "bytes": total, "files": files}, listing, ensure_ascii=False, indent=1)
    print(f"{len(files)} files of {title} published in {out}; serve that folder with any web server")


main()
