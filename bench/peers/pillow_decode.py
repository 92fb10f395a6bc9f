"""Pillow in-process: decodes a picture file held in memory PASSES times into pixels.

    pillow_decode.py PICTURE PASSES      (prints "PASSES SECONDS")
"""
import io
import sys
import time

from PIL import Image


def main():
    data = open(sys.argv[1], "rb").read()
    passes = int(sys.argv[2])
    start = time.process_time()
    for _ in range(passes):
        with Image.open(io.BytesIO(data)) as picture:
            picture.load()
    print(passes, "%.9f" % (time.process_time() - start))


main()
