#!/usr/bin/env python3
"""Writes LumoraPlugins.ttf, the icon font the host registers as ":/LumoraPlugins.ttf".

Three glyphs in the private-use area, the ones the plugins' glyph buttons ask for:
U+E03D close (an X), U+E0F0 running (a play triangle), U+E0F1 stopped (a square).
Run with Debian's python3-fonttools: python3 make_font.py [OUTPUT]. The output is
reproducible (fixed timestamps), so the committed file only changes with the shapes.
"""
import math
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = -200
ADVANCE = 1000
# Vertical middle of the em box, so the symbols sit centred in a line of text.
CENTRE = (ADVANCE / 2, (ASCENT + DESCENT) / 2)
# 2020-01-01 in seconds since 1904-01-01, the epoch of the head table.
FIXED_TIMESTAMP = 3660681600

CLOSE = 0xE03D
RUNNING = 0xE0F0
STOPPED = 0xE0F1


def signed_area(points):
    return sum(x0 * y1 - x1 * y0
               for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def clockwise(points):
    # TrueType fills outer contours drawn clockwise (negative area with y up).
    return points if signed_area(points) < 0 else list(reversed(points))


def draw(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        points = clockwise([(round(x), round(y)) for x, y in contour])
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def cross(half_length, half_width):
    """One 12-point outline of an X: a plus sign turned by 45 degrees, so the
    strokes do not overlap as two separate contours would."""
    L, w = half_length, half_width
    plus = [(w, L), (w, w), (L, w), (L, -w), (w, -w), (w, -L),
            (-w, -L), (-w, -w), (-L, -w), (-L, w), (-w, w), (-w, L)]
    c, s = math.cos(math.pi / 4), math.sin(math.pi / 4)
    cx, cy = CENTRE
    return [(cx + x * c - y * s, cy + x * s + y * c) for x, y in plus]


def play_triangle(size):
    cx, cy = CENTRE
    h = size / 2
    # Shifted right by a sixth so the triangle's visual centre is in the middle.
    left = cx - h + size / 6
    return [(left, cy - h), (left, cy + h), (left + size * 0.87, cy)]


def square(size):
    cx, cy = CENTRE
    h = size / 2
    return [(cx - h, cy - h), (cx - h, cy + h), (cx + h, cy + h), (cx + h, cy - h)]


def build(output):
    glyphs = {
        ".notdef": draw([[(100, 0), (100, 600), (500, 600), (500, 0)]]),
        "space": TTGlyphPen(None).glyph(),
        "close": draw([cross(330, 60)]),
        "running": draw([play_triangle(560)]),
        "stopped": draw([square(500)]),
    }
    order = list(glyphs)

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.updateHead(created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", CLOSE: "close", RUNNING: "running", STOPPED: "stopped"})
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        glyph = fb.font["glyf"][name]
        glyph.recalcBounds(fb.font["glyf"])
        metrics[name] = (ADVANCE if name != ".notdef" else 600, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({
        "familyName": "LumoraPlugins",
        "styleName": "Regular",
        "uniqueFontIdentifier": "LumoraPlugins-Regular",
        "fullName": "LumoraPlugins Regular",
        "psName": "LumoraPlugins-Regular",
        "version": "Version 1.0",
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.font.recalcTimestamp = False
    fb.save(str(output))


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("LumoraPlugins.ttf")
    build(target)
