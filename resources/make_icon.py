#!/usr/bin/env python3
"""Draws the plugin icon, LumoraSchedulerPlugin.png: a clock face inside a rim
whose colour runs round the hue circle, 64 x 65 pixels, RGBA.

Standard library only, so the icon can be redrawn on any build machine:
    python3 make_icon.py [output.png]
The build embeds the committed PNG; rerun this only to change the drawing.
"""

import colorsys
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 64, 65
SAMPLES = 4  # per axis, for anti-aliased edges

CENTRE_X, CENTRE_Y = WIDTH / 2.0, HEIGHT / 2.0
RIM_OUTER = 30.5
RIM_INNER = 25.0
FACE = (246, 246, 240)
MARK = (60, 60, 68)
HOUR_HAND = (40, 40, 48)
MINUTE_HAND = (40, 40, 48)
SECOND_HAND = (215, 40, 40)


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from point p to the segment a-b."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


def hand_end(angle_deg, length):
    """End point of a hand; 0 degrees is twelve o'clock, clockwise."""
    a = math.radians(angle_deg)
    return CENTRE_X + length * math.sin(a), CENTRE_Y - length * math.cos(a)


# Ten past ten, the classic clock-face pose, with the second hand at 35 s.
HANDS = [
    (hand_end(305.0, 13.0), 2.4, HOUR_HAND),
    (hand_end(60.0, 19.0), 1.7, MINUTE_HAND),
    (hand_end(210.0, 21.0), 0.8, SECOND_HAND),
]


def sample(x, y):
    """Colour and coverage (0 or 1) of one sub-sample."""
    dx, dy = x - CENTRE_X, y - CENTRE_Y
    r = math.hypot(dx, dy)
    if r > RIM_OUTER:
        return (0, 0, 0), 0.0
    if r >= RIM_INNER:
        # The rim's hue follows the angle, so it shows the full RGB range.
        hue = (math.atan2(dx, -dy) / (2 * math.pi)) % 1.0
        shade = 0.80 + 0.20 * (r - RIM_INNER) / (RIM_OUTER - RIM_INNER)
        red, green, blue = colorsys.hsv_to_rgb(hue, 0.85, shade)
        return (int(red * 255), int(green * 255), int(blue * 255)), 1.0
    for (ex, ey), half_width, colour in HANDS:
        if segment_distance(x, y, CENTRE_X, CENTRE_Y, ex, ey) <= half_width:
            return colour, 1.0
    if r <= 2.2:
        return HOUR_HAND, 1.0
    # Hour marks: short radial strokes, longer at the quarters.
    for hour in range(12):
        length = 4.5 if hour % 3 == 0 else 2.8
        sx, sy = hand_end(hour * 30.0, RIM_INNER - 1.5)
        tx, ty = hand_end(hour * 30.0, RIM_INNER - 1.5 - length)
        if segment_distance(x, y, sx, sy, tx, ty) <= (1.2 if hour % 3 == 0 else 0.8):
            return MARK, 1.0
    return FACE, 1.0


def render():
    rows = []
    for py in range(HEIGHT):
        row = bytearray()
        for px in range(WIDTH):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, c = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    cover += c
                    for i in range(3):
                        acc[i] += colour[i] * c
            n = SAMPLES * SAMPLES
            alpha = cover / n
            if cover > 0:
                pixel = [int(round(acc[i] / cover)) for i in range(3)]
            else:
                pixel = [0, 0, 0]
            row += bytes(pixel + [int(round(alpha * 255))])
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    # Filter type 0 (none) on every row; 8-bit RGBA, no interlace.
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "LumoraSchedulerPlugin.png"
    with open(out, "wb") as f:
        f.write(encode_png(render()))


if __name__ == "__main__":
    main()
