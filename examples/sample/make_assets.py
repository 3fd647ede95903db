#!/usr/bin/env python3
"""Makes the sample game's pictures and sound (python3 standard library only).

    python3 examples/sample/make_assets.py [folder]

star.png   a gold five-pointed star, 32 x 32, the falling sprite
ring.png   a white ring, 32 x 32, left where a star is caught
tap.wav    a short rising blip, 16-bit mono at 22050 Hz, played on each touch

The files are committed; the same script always writes the same bytes.
"""

import math
import os
import struct
import sys
import wave
import zlib

SIZE = 32
SUB = 4  # samples a pixel a side: the edges' coverage


def png(path, rows):
    """Writes 8-bit RGBA rows (lists of (r, g, b, a)) as a PNG."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def covered(inside, x, y):
    """The share of pixel (x, y) for which inside(px, py) holds, px and py in -1..1."""
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            px = ((x + (sx + 0.5) / SUB) / SIZE) * 2 - 1
            py = ((y + (sy + 0.5) / SUB) / SIZE) * 2 - 1
            hits += inside(px, py)
    return hits / (SUB * SUB)


def star_points(outer, inner):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((radius * math.cos(angle), radius * math.sin(angle)))
    return points


def in_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def star():
    outline = star_points(0.98, 0.42)
    body = star_points(0.8, 0.34)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = covered(lambda px, py: in_polygon(outline, px, py), x, y)
            core = covered(lambda px, py: in_polygon(body, px, py), x, y)
            # An orange rim around a gold body, lighter towards the top left.
            light = 1 - ((x + y) / (2 * SIZE)) * 0.35
            r = 255
            g = round((150 + 90 * core) * light)
            b = round((30 + 70 * core) * light)
            row.append((r, min(g, 255), min(b, 255), round(255 * a)))
        rows.append(row)
    return rows


def ring():
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = covered(lambda px, py: 0.62 <= math.hypot(px, py) <= 0.95, x, y)
            row.append((255, 255, 255, round(255 * a)))
        rows.append(row)
    return rows


def blip(path, rate=22050, seconds=0.09):
    """A tone rising from 660 to 1320 Hz with a quick attack and a falling tail."""
    frames = int(rate * seconds)
    phase = 0.0
    samples = []
    for n in range(frames):
        t = n / frames
        frequency = 660 * (1 + t)
        phase += 2 * math.pi * frequency / rate
        envelope = min(1.0, n / (rate * 0.004)) * (1 - t) ** 2
        samples.append(round(0.6 * 32767 * envelope * math.sin(phase)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    png(os.path.join(folder, "star.png"), star())
    png(os.path.join(folder, "ring.png"), ring())
    blip(os.path.join(folder, "tap.wav"))


if __name__ == "__main__":
    main()
