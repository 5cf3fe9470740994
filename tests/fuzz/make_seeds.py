#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus (tests/fuzz/corpus/): a few tiny BMP files, good and bad."""
import os
import struct


def bmp(width, height, pixels, planes=1, bits=24, data_offset=54):
    """A BITMAPINFOHEADER BMP with the given fields and raw pixel bytes after offset 54."""
    file_size = 54 + len(pixels)
    header = struct.pack("<2sIHHI", b"BM", file_size, 0, 0, data_offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, planes, bits, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def rows(width, height, fill):
    """Rows of width * 3 pixel bytes, each followed by fill bytes up to a multiple of 4."""
    row = bytes(range(width * 3)) + bytes((-width * 3) % 4) if fill else bytes(range(width * 3))
    return row * height


seeds = {
    "rgb24_2x1.bmp": bmp(2, 1, bytes([1, 2, 3, 4, 5, 6]) + bytes(2)),
    "rgb24_4x2.bmp": bmp(4, 2, rows(4, 2, True)),
    "rgb24_3x3_fill.bmp": bmp(3, 3, rows(3, 3, True)),
    "rgb24_topdown.bmp": bmp(2, -2, rows(2, 2, True)),
    "rgb24_short.bmp": bmp(4, 4, rows(4, 2, True)),
    "rgb24_zero_width.bmp": bmp(0, 4, b""),
    "rgb16_2x2.bmp": bmp(2, 2, bytes(8), bits=16),
    "planes2.bmp": bmp(1, 1, bytes(4), planes=2),
    "header_only_29.bmp": bmp(1, 1, b"")[:29],
}

directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(directory, exist_ok=True)
for name, content in seeds.items():
    with open(os.path.join(directory, name), "wb") as out:
        out.write(content)
