#!/usr/bin/env python3
"""Makes web fonts (WOFF) of the program's glyph tables, as write_font_tables describes them.

    make_web_fonts.py OUT_FOLDER TABLE.json ...

Each glyph is drawn as the screen shows it: every set pixel a square of 100 font units, the
squares joined into the outlines of the regions they make (no inner edges, which a rasteriser
that fits edges to the pixel grid would open into seams), in a cell as wide as the screen's (the ninth column repeating the eighth where the table says so). The em is the cell's
height, so at a font size of (cell height) px every pixel is one CSS pixel and every advance the
cell's width; the line's ascent and descent together are the cell. Each glyph answers for the
Unicode character its code page 437 byte stands for.
"""

import json
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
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


def contours(rows):
    """The outlines of the set pixels, as lists of (x, y) corners in pixels, y downwards.

    Every set pixel contributes its four edges clockwise (up its left side, along its top, down
    its right side, back along its bottom); an edge two set pixels share comes once each way and cancels, so what is left is the
    boundary of each region of set pixels and of each hole in it, which is then walked from edge
    to edge. Where two regions touch at a corner only, the walk turns so as to keep them apart.
    """
    edges = set()
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if not pixel:
                continue
            # Left edge up, top edge right, right edge down, bottom edge left: clockwise as seen
            # with y upwards, as the font has it.
            for edge in (((x, y + 1), (x, y)), ((x, y), (x + 1, y)),
                         ((x + 1, y), (x + 1, y + 1)), ((x + 1, y + 1), (x, y + 1))):
                reverse = (edge[1], edge[0])
                if reverse in edges:
                    edges.remove(reverse)
                else:
                    edges.add(edge)
    leaving = {}
    for start, end in edges:
        leaving.setdefault(start, []).append(end)
    outlines = []
    while leaving:
        start = min(leaving)
        corners, point, heading = [start], start, None
        while True:
            ends = leaving[point]
            if heading is None or len(ends) == 1:
                end = ends[0]
            else:
                # The right turn (as seen with y downwards), which keeps corner-touching regions
                # apart.
                right = (-heading[1], heading[0])
                end = next((e for e in ends if (e[0] - point[0], e[1] - point[1]) == right), ends[0])
            ends.remove(end)
            if not ends:
                del leaving[point]
            heading = (end[0] - point[0], end[1] - point[1])
            point = end
            if point == start:
                break
            corners.append(point)
        outlines.append(corners)
    return [straightened(outline) for outline in outlines]


def straightened(corners):
    """The corners without those that lie on a straight line between their neighbours."""
    kept = []
    for i, point in enumerate(corners):
        before, after = corners[i - 1], corners[(i + 1) % len(corners)]
        if not (before[0] == point[0] == after[0] or before[1] == point[1] == after[1]):
            kept.append(point)
    return kept


def draw_glyph(rows, ascent):
    pen = TTGlyphPen(None)
    for outline in contours(rows):
        points = [(x * UNITS_PER_PIXEL, ascent - y * UNITS_PER_PIXEL) for x, y in outline]
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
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
    builder.setupOS2(version=4, sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                     usWinAscent=ascent, usWinDescent=descent, fsSelection=0x40 | 0x80,
                     xAvgCharWidth=width * UNITS_PER_PIXEL)
    builder.setupPost(isFixedPitch=1)
    # The same bytes from every build: one fixed time stamp.
    stamp = timestampFromString("Sat Jan  1 00:00:00 2000")
    builder.font["head"].created = builder.font["head"].modified = stamp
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
