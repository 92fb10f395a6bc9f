#!/usr/bin/env python3
"""Makes web fonts (WOFF) of the program's glyph tables, as write_font_tables describes them.

    make_web_fonts.py OUT_FOLDER TABLE.json ...

Each glyph is drawn as the screen shows it: every set pixel a square of 100 font units, merged
into rectangles (runs of a row, and the same run in the rows below), in a cell as wide as the
screen's (the ninth column repeating the eighth where the table says so). The em is the cell's
height, so at a font size of (cell height) px every pixel is one CSS pixel and every advance the
cell's width; the line's ascent and descent together are the cell. Each glyph answers for the
Unicode character its code page 437 byte stands for.
"""

import json
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_PIXEL = 100


def pixel_rows(glyph, cell_width, repeats_column):
    """Each pixel row of the glyph as a list of booleans, cell_width wide."""
    rows = []
    for bits in glyph:
        row = [bool(bits & (0x80 >> x)) for x in range(8)]
        row += [repeats_column and row[7]] * (cell_width - 8)
        rows.append(row)
    return rows


def runs(row):
    """The (start, end) column ranges of the set pixels of a row."""
    found, start = [], None
    for x, pixel in enumerate(row + [False]):
        if pixel and start is None:
            start = x
        elif not pixel and start is not None:
            found.append((start, x))
            start = None
    return found


def rectangles(rows):
    """(x0, x1, top row, rows) of the set pixels: runs merged with the same run in the rows below."""
    open_rects, done = {}, []
    for y, row in enumerate(rows):
        current = set(runs(row))
        for run in list(open_rects):
            if run not in current:
                done.append(open_rects.pop(run))
        for run in current:
            if run in open_rects:
                open_rects[run][3] += 1
            else:
                open_rects[run] = [run[0], run[1], y, 1]
    return done + list(open_rects.values())


def draw_glyph(rows, ascent):
    pen = TTGlyphPen(None)
    for x0, x1, top, height in rectangles(rows):
        left, right = x0 * UNITS_PER_PIXEL, x1 * UNITS_PER_PIXEL
        upper = ascent - top * UNITS_PER_PIXEL
        lower = upper - height * UNITS_PER_PIXEL
        # Clockwise, as TrueType's outer contours go.
        pen.moveTo((left, lower))
        pen.lineTo((left, upper))
        pen.lineTo((right, upper))
        pen.lineTo((right, lower))
        pen.closePath()
    return pen.glyph()


def make_font(table, path):
    width, height = table["cellWidth"], table["cellHeight"]
    first, last = table.get("repeatedColumn", [256, 255])
    units_per_em = height * UNITS_PER_PIXEL
    # The baseline three sixteenths of the cell above its bottom, where the descenders begin.
    descent = (height * 3 // 16) * UNITS_PER_PIXEL
    ascent = units_per_em - descent
    names = [".notdef"] + ["cp%02X" % c for c in range(256)]
    glyphs, metrics, cmap = {}, {}, {}
    empty = [[False] * width for _ in range(height)]
    glyphs[".notdef"] = draw_glyph(empty, ascent)
    metrics[".notdef"] = (width * UNITS_PER_PIXEL, 0)
    for c, (glyph, code_point) in enumerate(zip(table["glyphs"], table["codePoints"])):
        rows = pixel_rows(glyph, width, first <= c <= last)
        name = names[c + 1]
        glyphs[name] = draw_glyph(rows, ascent)
        set_columns = [x for row in rows for x, pixel in enumerate(row) if pixel]
        metrics[name] = (width * UNITS_PER_PIXEL, min(set_columns, default=0) * UNITS_PER_PIXEL)
        if code_point >= 0x20:
            cmap.setdefault(code_point, name)
    builder = FontBuilder(units_per_em, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    family = table["name"]
    builder.setupNameTable({"familyName": family, "styleName": "Regular",
                            "uniqueFontIdentifier": "diskmag " + family,
                            "fullName": family, "psName": family})
    builder.setupOS2(sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                     usWinAscent=ascent, usWinDescent=descent, fsSelection=0x40 | 0x80,
                     xAvgCharWidth=width * UNITS_PER_PIXEL)
    builder.setupPost(isFixedPitch=1)
    # The same bytes from every build: no time stamps.
    builder.font["head"].created = builder.font["head"].modified = 0
    builder.font.recalcTimestamp = False
    builder.font.flavor = "woff"
    builder.save(path)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make_web_fonts.py OUT_FOLDER TABLE.json ...")
    os.makedirs(sys.argv[1], exist_ok=True)
    for table_path in sys.argv[2:]:
        with open(table_path, encoding="utf-8") as file:
            table = json.load(file)
        make_font(table, os.path.join(sys.argv[1], table["name"] + ".woff"))


if __name__ == "__main__":
    main()
