#!/usr/bin/env python3
"""Puts the pages together from page.html, the page's scripts (the kit's facts generated from the
C++ code, then the page's own files, joined in the order given), emscripten's script and its wasm,
and the demo disk's folder:

- OUT/index.html, one file for a double-click: the wasm and the demo disk inside as base64;
- OUT/served/, for a web server (and publish.py): index.html, which compiles diskmag.wasm beside
  it as it streams in; diskmag.wasm.js, the same wasm as a script, which the page loads when it is
  opened from the local disk (where it cannot fetch); demo-disk.js, the demo disk, loaded only when
  it is asked for.

Usage: assemble_page.py PAGE_HTML PROGRAM_JS DEMO_DISK_FOLDER OUT SCRIPT..."""
import base64
import json
import os
import sys

page_html, program_js, demo_folder, out = sys.argv[1:5]
scripts = sys.argv[5:]


def read(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "</script" in text.lower():
        sys.exit(f"{path} holds </script and cannot be inlined")
    return text


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def page(embedded):
    with open(page_html, encoding="utf-8") as f:
        html = f.read()
    for marker, text in (("/*EMBEDDED*/", embedded), ("/*PAGE*/", "".join(read(s) for s in scripts)),
                         ("/*PROGRAM*/", read(program_js))):
        if marker not in html:
            sys.exit(f"{page_html} lacks {marker}")
        html = html.replace(marker, text, 1)
    return html


wasm_path = os.path.splitext(program_js)[0] + ".wasm"
with open(wasm_path, "rb") as f:
    wasm = base64.b64encode(f.read()).decode("ascii")
demo_disk = {}
for name in sorted(os.listdir(demo_folder)):
    with open(os.path.join(demo_folder, name), "rb") as f:
        demo_disk[name] = base64.b64encode(f.read()).decode("ascii")
demo_json = json.dumps(demo_disk)

write(os.path.join(out, "index.html"),
      page(f"var diskmagEmbedded = {{ wasm: {json.dumps(wasm)}, demoDisk: {demo_json} }};"))
write(os.path.join(out, "served", "index.html"), page("var diskmagEmbedded = {};"))
with open(wasm_path, "rb") as source, open(os.path.join(out, "served", "diskmag.wasm"), "wb") as target:
    target.write(source.read())
write(os.path.join(out, "served", "diskmag.wasm.js"), f"diskmagEmbedded.wasm = {json.dumps(wasm)};\n")
write(os.path.join(out, "served", "demo-disk.js"), f"diskmagEmbedded.demoDisk = {demo_json};\n")
