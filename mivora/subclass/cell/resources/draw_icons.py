#!/usr/bin/env python3
"""Draws the cells' icons as 32x32 PNG files into this folder.

Each icon is a set of shapes tested per pixel with 4x4 supersampling, so the
files are the same on every run. Run it again after changing a drawing."""

import math
import struct
import zlib
from pathlib import Path

SIZE = 32
SUB = 4


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                           + chunk(b"IEND", b""))


def render(shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b)); later shapes cover earlier ones."""
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    px, py = x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB
                    colour = None
                    for inside, rgb in shapes:
                        if inside(px, py):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / SUB / SUB)))
        pixels.append(row)
    return pixels


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2
    return inside


def quarter_ring(cx, cy, r0, r1):
    inner = ring(cx, cy, r0, r1)
    return lambda x, y: x >= cx and y <= cy and inner(x, y)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


OUTLINE = (60, 60, 60)
ICONS = {
    "folder": [
        (rect(3, 7, 14, 12), (196, 150, 40)),
        (rect(3, 10, 29, 27), (196, 150, 40)),
        (rect(4, 12, 28, 26), (240, 196, 80)),
    ],
    "feed_update": [
        (circle(16, 16, 13), (40, 150, 60)),
        (ring(16, 16, 6, 9), (255, 255, 255)),
        (segment(22, 9, 26, 15, 3), (255, 255, 255)),
        (segment(20, 15, 26, 15, 3), (255, 255, 255)),
    ],
    "feed_waiting": [
        (circle(16, 16, 13), (150, 150, 150)),
        (circle(16, 16, 10), (250, 250, 250)),
        (segment(16, 16, 16, 9, 2.5), OUTLINE),
        (segment(16, 16, 21, 19, 2.5), OUTLINE),
    ],
    "feed_error": [
        (circle(16, 16, 13), (200, 40, 40)),
        (segment(11, 11, 21, 21, 3.5), (255, 255, 255)),
        (segment(21, 11, 11, 21, 3.5), (255, 255, 255)),
    ],
    "search": [
        (ring(13, 13, 7, 10), OUTLINE),
        (circle(13, 13, 7), (210, 230, 250)),
        (segment(20, 20, 28, 28, 4.5), OUTLINE),
    ],
    "default_favicon": [
        (rect(3, 3, 28, 28), (240, 130, 30)),
        (circle(9, 23, 2.6), (255, 255, 255)),
        (both(rect(0, 0, 32, 32), quarter_ring(8, 24, 8, 11)), (255, 255, 255)),
        (both(rect(0, 0, 32, 32), quarter_ring(8, 24, 14, 17)), (255, 255, 255)),
    ],
    "flag": [
        (segment(8, 4, 8, 29, 2.5), OUTLINE),
        (lambda x, y: 9 <= x <= 26 and 5 <= y <= 17 - 4 * math.sin((x - 9) / 17 * math.pi), (210, 40, 40)),
    ],
}

if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for name, shapes in ICONS.items():
        png(here / f"{name}.png", render(shapes))
