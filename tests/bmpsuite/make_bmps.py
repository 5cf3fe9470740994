#!/usr/bin/python3
"""Our own corpus of good, questionable and bad BMP files for the reader, made from nothing
but the format: 24-bit files of odd and even sizes, other depths, bad planes, top-down rows,
truncations at every part of the header and the pixels, headers of other versions.

corpus() returns {"good/name.bmp": bytes, ...}; test_bmp_files.py runs each through the real
program. As a script it writes the files into a folder:  make_bmps.py OUT_DIR
"""

import functools
import os
import struct
import sys


def bmp(width, height, pixels, planes=1, bits=24, data_offset=54, info_size=40, compression=0,
        extra_header=b""):
    """A BMP with the given header fields; pixels follow the header (and extra_header)."""
    file_size = 14 + info_size + len(extra_header) + len(pixels)
    header = struct.pack("<2sIHHI", b"BM", file_size, 0, 0, data_offset)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, planes, bits, compression,
                       len(pixels), 2835, 2835, 0, 0)
    info += bytes(max(0, info_size - 40))
    return header + info + extra_header + pixels


def pixels(width, height, fill=True):
    """Rows of width * 3 bytes of a gradient, each padded to a multiple of 4 when fill is set."""
    out = bytearray()
    for y in range(height):
        row = bytes((x * 7 + y * 13 + c * 50) & 0xFF for x in range(width) for c in range(3))
        out += row + (bytes((-width * 3) % 4) if fill else b"")
    return bytes(out)


@functools.lru_cache(maxsize=None)
def corpus():
    files = {}
    # Good: what the program is meant to read.
    for width, height in ((1, 1), (2, 1), (1, 2), (3, 3), (4, 4), (5, 7), (64, 64), (127, 1),
                          (1, 127), (256, 256), (255, 3)):
        files[f"good/rgb24_{width}x{height}.bmp"] = bmp(width, height, pixels(width, height))
    files["good/rgb24_4x4_no_row_fill.bmp"] = bmp(4, 4, pixels(4, 4, fill=False))
    files["good/rgb24_8x8_trailing_bytes.bmp"] = bmp(8, 8, pixels(8, 8) + bytes(100))

    # Questionable: valid for the fields the reader looks at, odd in the ones it ignores.
    files["questionable/rgb24_3x3_without_row_fill.bmp"] = bmp(3, 3, pixels(3, 3, fill=False))
    files["questionable/rgb24_offset_beyond_54.bmp"] = bmp(4, 4, bytes(16) + pixels(4, 4),
                                                           data_offset=70)
    files["questionable/rgb24_v4_header.bmp"] = bmp(4, 4, pixels(4, 4), info_size=108,
                                                    data_offset=122)
    files["questionable/rgb24_v5_header.bmp"] = bmp(4, 4, pixels(4, 4), info_size=124,
                                                    data_offset=138)
    files["questionable/rgb24_core_header.bmp"] = (
        struct.pack("<2sIHHI", b"BM", 26 + 48, 0, 0, 26) + struct.pack("<IHHHH", 12, 4, 4, 1, 24)
        + pixels(4, 4))
    files["questionable/rgb24_rle_compression_field.bmp"] = bmp(4, 4, pixels(4, 4), compression=1)
    files["questionable/rgb24_bitfields_compression.bmp"] = bmp(4, 4, pixels(4, 4), compression=3)
    files["questionable/not_bm_signature.bmp"] = b"XY" + bmp(4, 4, pixels(4, 4))[2:]
    files["questionable/rgb24_exact_size_no_fill_5x1.bmp"] = bmp(5, 1, pixels(5, 1, fill=False))

    # Bad: refused by the reader, the program ends with status 1.
    for bits in (1, 4, 8, 16, 32, 0, 25):
        files[f"bad/bits_{bits}.bmp"] = bmp(4, 4, pixels(4, 4), bits=bits)
    for planes in (0, 2, 0xFFFF):
        files[f"bad/planes_{planes}.bmp"] = bmp(4, 4, pixels(4, 4), planes=planes)
    files["bad/top_down_rows.bmp"] = bmp(4, -4, pixels(4, 4))
    files["bad/negative_width.bmp"] = bmp(-4, 4, pixels(4, 4))
    files["bad/zero_width.bmp"] = bmp(0, 4, b"")
    files["bad/zero_height.bmp"] = bmp(4, 0, b"")
    files["bad/too_large_65536x65536.bmp"] = bmp(65536, 65536, pixels(4, 4))
    files["bad/pixels_one_byte_short.bmp"] = bmp(4, 4, pixels(4, 4, fill=False)[:-1])
    files["bad/pixels_one_row_short.bmp"] = bmp(5, 5, pixels(5, 4, fill=False))
    files["bad/no_pixels.bmp"] = bmp(4, 4, b"")
    whole = bmp(4, 4, pixels(4, 4))
    for length in (0, 1, 14, 20, 24, 27, 29, 40, 53):
        files[f"bad/truncated_at_{length}.bmp"] = whole[:length]
    return files


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for name, content in corpus().items():
        path = os.path.join(sys.argv[1], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content)
    return 0


if __name__ == "__main__":
    sys.exit(main())
