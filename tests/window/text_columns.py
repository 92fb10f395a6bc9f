"""Checks the window's picture (a PPM read back from the X server) against the screen it shows
(a PPM of the frame): every ink pixel of the frame leaves a trace at the window pixel where its
centre lands, and a whole-factor picture is the frame exactly. The picture's place is the
window's layout: the largest centred 4:3 rectangle, or the integer mode's whole factors.

    text_columns.py SCREEN.pnm WINDOW.pnm

Exit status 0: every pixel kept; 1: pixels lost; 2: the screen is not a text screen yet.
"""
import collections
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return width, height, [pixels[i:i + 3] for i in range(0, len(pixels), 3)]


def layouts(frame_w, frame_h, out_w, out_h):
    """The integer mode's rectangle when one fits, and the 4:3 one."""
    found = []
    for factor in range(out_w // frame_w, 0, -1):
        width = factor * frame_w
        height = max(1, round(width * 3 / 4 / frame_h)) * frame_h
        if height <= out_h:
            found.append(((out_w - width) // 2, (out_h - height) // 2, width, height))
            break
    w = min(out_w, out_h * 4 // 3)
    h = w * 3 // 4
    found.append(((out_w - w) // 2, (out_h - h) // 2, w, h))
    return found


def pointer_free(pixels):
    """The frame pixels given, but none when they all lie in one text cell: the window shows the
    mouse pointer as one inverted cell, which the frame has not."""
    return [] if len({(x // 9, y // 16) for x, y in pixels}) <= 1 else pixels


def verdict(screen, window):
    fw, fh, frame = screen
    ww, wh, shown = window
    paper = collections.Counter(frame).most_common(1)[0][0]
    ink = [(x, y) for y in range(fh) for x in range(fw) if frame[y * fw + x] != paper]
    for dx, dy, dw, dh in layouts(fw, fh, ww, wh):
        # The picture's corners must be the frame's, or this is not the layout in use.
        def at(x, y):
            return shown[int(dy + (y + 0.5) * dh / fh) * ww + int(dx + (x + 0.5) * dw / fw)]
        if dw % fw == 0 and dh % fh == 0:
            wrong = [(x * fw // dw, y * fh // dh) for y in range(dh) for x in range(dw)
                     if shown[(dy + y) * ww + dx + x] != frame[(y * fh // dh) * fw + x * fw // dw]]
            if len(pointer_free(wrong)) == 0:
                return True, f"every pixel shown exactly at {dw}x{dh}"
            continue
        lost = pointer_free([(x, y) for x, y in ink if at(x, y) == paper])
        blank_outside = dx == 0 or shown[(dy + dh // 2) * ww + dx - 1] == b"\0\0\0"
        if not blank_outside:
            continue
        if not lost:
            return True, f"every ink pixel of {len(ink)} leaves a trace at {dw}x{dh}"
        return False, f"{len(lost)} ink pixels lost at {dw}x{dh}, first at {lost[0]}"
    return False, "the picture is not where the layout puts it"


def main():
    screen, window = read_ppm(sys.argv[1]), read_ppm(sys.argv[2])
    if screen[0] != 720:
        print("not a text screen yet")
        return 2
    ok, text = verdict(screen, window)
    print(text)
    return 0 if ok else 1


sys.exit(main())
