#!/usr/bin/env python3
"""Draws the reader's toolbar images and its default site icon as PNG files.

Each image is a set of simple shapes given as distance functions, rendered
with 4x4 supersampling. Run it in this folder to write the PNGs again.
"""
import math
import struct
import zlib

SIZE = 32
SS = 4


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def box(x0, y0, x1, y1):
    def d(x, y):
        dx = max(x0 - x, x - x1)
        dy = max(y0 - y, y - y1)
        return max(dx, dy)
    return d


def segment(ax, ay, bx, by, w):
    def d(x, y):
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - w / 2
    return d


def triangle(points):
    def d(x, y):
        inside = True
        for i in range(3):
            ax, ay = points[i]
            bx, by = points[(i + 1) % 3]
            if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
                inside = False
        return -0.5 if inside else 0.5
    return d


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def render(path, layers):
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            rgba = [0.0, 0.0, 0.0, 0.0]
            for color, shape in layers:
                cover = 0
                for sy in range(SS):
                    for sx in range(SS):
                        x = px + (sx + 0.5) / SS
                        y = py + (sy + 0.5) / SS
                        if shape(x, y) <= 0:
                            cover += 1
                a = cover / (SS * SS) * color[3] / 255
                for i in range(3):
                    rgba[i] = rgba[i] * (1 - a) + color[i] * a
                rgba[3] = rgba[3] * (1 - a) + 255 * a
            row.extend(int(round(v)) for v in rgba)
        pixels.append(row)
    png(path, pixels)


BLUE = (40, 110, 200, 255)
GREEN = (40, 150, 80, 255)
RED = (200, 60, 50, 255)
GREY = (90, 90, 100, 255)
ORANGE = (230, 140, 30, 255)
WHITE = (255, 255, 255, 255)

ICONS = {
    "update": [(GREEN, minus(ring(16, 16, 10, 4), box(16, 2, 30, 15))),
               (GREEN, triangle([(16, 1), (23, 6), (16, 11)]))],
    "subscribe": [(ORANGE, circle(16, 16, 14)), (WHITE, box(14, 8, 18, 24)), (WHITE, box(8, 14, 24, 18))],
    "delete": [(RED, circle(16, 16, 14)), (WHITE, segment(10, 10, 22, 22, 4)), (WHITE, segment(22, 10, 10, 22, 4))],
    "addFolder": [(BLUE, box(3, 7, 14, 11)), (BLUE, box(3, 9, 29, 27)),
                  (WHITE, box(14.5, 12, 17.5, 24)), (WHITE, box(10, 16.5, 22, 19.5))],
    "previousUnread": [(BLUE, triangle([(16, 5), (27, 24), (5, 24)]))],
    "nextUnread": [(BLUE, triangle([(5, 8), (27, 8), (16, 27)]))],
    "markAllAsRead": [(GREEN, segment(6, 17, 13, 24, 4.5)), (GREEN, segment(13, 24, 26, 8, 4.5))],
    "changePane": [(GREY, box(3, 5, 29, 27)), (WHITE, box(5.5, 7.5, 12, 24.5)), (WHITE, box(14, 7.5, 26.5, 14.5)),
                   (WHITE, box(14, 16.5, 26.5, 24.5))],
    "info": [(BLUE, circle(16, 16, 14)), (WHITE, circle(16, 9.5, 2.5)), (WHITE, box(14, 14, 18, 25))],
    "search": [(GREY, ring(13, 13, 8, 3.5)), (GREY, segment(19, 19, 27, 27, 5))],
    "default_favicon": [(GREY, ring(16, 16, 12, 2.5)), (GREY, segment(4, 16, 28, 16, 2)),
                        (GREY, segment(16, 4, 16, 28, 2))],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        render(name + ".png", layers)
