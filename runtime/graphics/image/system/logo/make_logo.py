#!/usr/bin/env python3
"""Draws the runtime's splash logo, an original wordmark, into velmo_logo.png (539 x 259 RGBA).

A rounded badge with a blue-to-teal gradient carries a white play mark and the word VELMO in
round-capped strokes. Every shape is a distance field, so edges are antialiased analytically;
the picture is opaque inside the badge (the splash tests read its centre) and transparent
outside. Standard library only: python3 make_logo.py [output.png]
"""
import math
import struct
import sys
import zlib

W, H = 539, 259
BADGE_RADIUS = 46.0
STROKE = 9.0  # half the letters' stroke width


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(cx * cx + cy * cy)


def letter_strokes():
    """The word's strokes in pixels: (ax, ay, bx, by)."""
    top, bottom = 90.0, 170.0
    height = bottom - top
    strokes = []

    def add(x0, points):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            strokes.append((x0 + ax * height, top + ay * height, x0 + bx * height, top + by * height))

    x = 186.0
    add(x, [(0.0, 0.0), (0.31, 1.0), (0.62, 0.0)])                      # V
    x += 0.62 * height + 22
    add(x, [(0.5, 0.0), (0.0, 0.0), (0.0, 1.0), (0.5, 1.0)])            # E
    add(x, [(0.0, 0.5), (0.42, 0.5)])
    x += 0.5 * height + 22
    add(x, [(0.0, 0.0), (0.0, 1.0), (0.46, 1.0)])                       # L
    x += 0.46 * height + 22
    add(x, [(0.0, 1.0), (0.0, 0.0), (0.36, 0.62), (0.72, 0.0), (0.72, 1.0)])  # M
    x += 0.72 * height + 22
    ring = [(0.33 + 0.33 * math.cos(2 * math.pi * i / 48), 0.5 + 0.5 * math.sin(2 * math.pi * i / 48))
            for i in range(49)]
    add(x, ring)                                                        # O
    return strokes


def triangle_distance(px, py, corners):
    """Signed distance to a triangle (negative inside)."""
    signs = set()
    best = float("inf")
    for i in range(3):
        ax, ay = corners[i]
        bx, by = corners[(i + 1) % 3]
        best = min(best, segment_distance(px, py, ax, ay, bx, by))
        signs.add((bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0)
    return -best if len(signs) == 1 else best


def rounded_box_distance(px, py):
    cx, cy = W / 2.0, H / 2.0
    hx, hy = W / 2.0 - 2.0 - BADGE_RADIUS, H / 2.0 - 2.0 - BADGE_RADIUS
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - BADGE_RADIUS


def coverage(distance):
    return max(0.0, min(1.0, 0.5 - distance))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "velmo_logo.png"
    strokes = letter_strokes()
    mark = [(66.0, 86.0), (66.0, 174.0), (142.0, 130.0)]
    rows = []
    for y in range(H):
        row = bytearray([0])  # filter: none
        py = y + 0.5
        for x in range(W):
            px = x + 0.5
            badge = coverage(rounded_box_distance(px, py))
            if badge <= 0.0:
                row += b"\0\0\0\0"
                continue
            t = px / W
            r, g, b = 24 + 10 * t, 64 + 96 * t, 160 + 20 * t
            shade = 1.0 - 0.18 * (py / H)
            r, g, b = r * shade, g * shade, b * shade
            ink = 0.0
            if 170.0 <= px <= 530.0 and 70.0 <= py <= 190.0:
                nearest = min(segment_distance(px, py, *s) for s in strokes)
                ink = coverage(nearest - STROKE)
            ink = max(ink, coverage(triangle_distance(px, py, mark) - 6.0) * 0.92)
            r, g, b = r + (255 - r) * ink, g + (255 - g) * ink, b + (255 - b) * ink
            row += bytes([int(r + 0.5), int(g + 0.5), int(b + 0.5), int(255 * badge + 0.5)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
