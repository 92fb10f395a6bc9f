#!/usr/bin/env python3
"""Puts the page together: page.html with the zip reader, the page's script (after the kit's
facts generated from the C++ code) and the program (emscripten's script with the wasm inside) in
place of their markers, so that the page is one file that opens from a web server or from the
local disk alike."""
import sys

page_html, page_kit_js, page_js, jszip_js, program_js, out = sys.argv[1:7]


def read(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "</script" in text.lower():
        sys.exit(f"{path} holds </script and cannot be inlined")
    return text


html = open(page_html, encoding="utf-8").read()
for marker, text in (("/*JSZIP*/", read(jszip_js)), ("/*PAGE*/", read(page_kit_js) + read(page_js)),
                     ("/*PROGRAM*/", read(program_js))):
    if marker not in html:
        sys.exit(f"{page_html} lacks {marker}")
    html = html.replace(marker, text, 1)
with open(out, "w", encoding="utf-8") as f:
    f.write(html)
