#!/usr/bin/env python3
"""Writes close.png, the tab close button image the host registers as
":images/close.png": a 16 x 16 RGBA grey cross, antialiased. Standard library only:
python3 make_close_png.py [OUTPUT]. The output is byte-for-byte reproducible."""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 16
COLOUR = (0x80, 0x80, 0x80)  # mid grey reads on light and dark tab bars alike
HALF_STROKE = 1.1
MARGIN = 4.0
SUBSAMPLES = 4


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(x, y):
    """Share of the pixel (x, y) covered by either stroke of the cross."""
    lo, hi = MARGIN, SIZE - MARGIN
    hits = 0
    for i in range(SUBSAMPLES):
        for j in range(SUBSAMPLES):
            px = x + (i + 0.5) / SUBSAMPLES
            py = y + (j + 0.5) / SUBSAMPLES
            d = min(distance_to_segment(px, py, lo, lo, hi, hi),
                    distance_to_segment(px, py, hi, lo, lo, hi))
            hits += d <= HALF_STROKE
    return hits / (SUBSAMPLES * SUBSAMPLES)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def build(output):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            rows.extend(COLOUR)
            rows.append(round(255 * coverage(x, y)))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    output.write_bytes(png)


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("close.png")
    build(target)
