#!/usr/bin/env python3
"""Draws the reader's logo, an open book on a round badge, as a 256 x 256 RGBA PNG.

Usage: make_watermark.py OUTPUT.png
"""
import math
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges


def coverage(x, y):
    """Returns (r, g, b, a) in 0..1 for the point (x, y) in 0..1 coordinates."""
    cx, cy = x - 0.5, y - 0.5
    if math.hypot(cx, cy) > 0.47:
        return None
    # Two pages bent along the spine at x = 0.5.
    spine = abs(cx)
    top = 0.30 + 0.06 * (spine / 0.32) ** 2
    bottom = 0.72 + 0.03 * (spine / 0.32) ** 2
    if spine <= 0.32 and top <= y <= bottom and spine >= 0.012:
        shade = 0.92 - 0.25 * (1 - spine / 0.32) ** 3
        # Faint text lines on each page.
        line = (y - top) * 28 % 1.0
        if 0.06 < spine < 0.27 and 0.12 < (y - top) / (bottom - top) < 0.88 and line < 0.3:
            shade -= 0.22
        return (shade, shade * 0.96, shade * 0.9, 1.0)
    # The badge: a vertical gradient from indigo to teal.
    t = y
    return (0.16 + 0.06 * t, 0.22 + 0.30 * t, 0.52 - 0.06 * t, 1.0)


def pixel(px, py):
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = coverage((px + (sx + 0.5) / SAMPLES) / SIZE, (py + (sy + 0.5) / SAMPLES) / SIZE)
            if c is None:
                continue
            for i in range(3):
                total[i] += c[i] * c[3]
            total[3] += c[3]
    n = SAMPLES * SAMPLES
    alpha = total[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(total[i] / total[3] * 255) for i in range(3)) + (round(alpha * 255),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for py in range(SIZE):
        rows.append(0)
        for px in range(SIZE):
            rows.extend(pixel(px, py))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
