#!/usr/bin/env python3
"""Draws the interface pictures of assets/textures: a preview of each level file's course in its
theme, and the sound icons.

Deterministic, standard library only: python3 tools/texgen/texgen.py [output-folder]
"""
import glob
import json
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * width * 4:(y + 1) * width * 4])

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            a = c[3] / 255.0
            for k in range(3):
                self.px[i + k] = int(self.px[i + k] * (1 - a) + c[k] * a)
            self.px[i + 3] = max(self.px[i + 3], c[3])

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.put(x, y, c)

    def poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                for x in range(max(0, int(xs[k])), min(self.w, int(xs[k + 1]) + 1)):
                    self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, a0, a1, c):
        for y in range(int(cy - r1), int(cy + r1) + 1):
            for x in range(int(cx - r1), int(cx + r1) + 1):
                d = math.hypot(x - cx, y - cy)
                ang = math.degrees(math.atan2(y - cy, x - cx))
                if r0 <= d <= r1 and a0 <= ang <= a1:
                    self.put(x, y, c)


# Sky, ground and scenery of each theme a level file names, as the levels are dressed.
THEMES = {
    "sunny": ((110, 180, 245), (90, 165, 80), "trees"),
    "desert2": ((250, 180, 115), (220, 175, 110), "dunes"),
    "desert1": ((150, 145, 165), (180, 155, 115), "rocks"),
    "mountain": ((125, 150, 180), (100, 115, 90), "peaks"),
    "city": ((160, 170, 180), (115, 115, 122), "towers"),
}


def level_themes(levels):
    """Level number to theme, from the level files."""
    out = {}
    for path in sorted(glob.glob(os.path.join(levels, "level[0-9][0-9].json"))):
        with open(path) as f:
            level = json.load(f)
        out[level["level"]] = level["theme"]
    return out


def level_preview(n, theme):
    w, h = 360, 220
    sky, ground, kind = THEMES[theme]
    c = Canvas(w, h)
    for y in range(h):
        t = y / h
        col = tuple(int(sky[k] * (1 - 0.35 * (1 - t))) + int(60 * (1 - t)) for k in range(3))
        c.rect(0, y, w, y + 1, (min(col[0], 255), min(col[1], 255), min(col[2], 255), 255))
    horizon = 120
    seed = n * 7919
    def rnd():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed / 0x7FFFFFFF
    for i in range(7):
        x = rnd() * w
        if kind == "peaks":
            s = 40 + rnd() * 50
            c.poly([(x - s, horizon), (x, horizon - s * 1.1), (x + s, horizon)], (90, 100, 115, 255))
            c.poly([(x - s * 0.25, horizon - s * 0.83), (x, horizon - s * 1.1), (x + s * 0.25, horizon - s * 0.83)], (240, 240, 245, 255))
        elif kind == "towers":
            bw, bh = 18 + rnd() * 22, 30 + rnd() * 60
            c.rect(x, horizon - bh, x + bw, horizon, (95, 100, 115, 255))
            for wy in range(int(horizon - bh + 5), horizon - 5, 9):
                c.rect(x + 4, wy, x + bw - 4, wy + 4, (240, 220, 140, 200))
        elif kind == "dunes":
            s = 50 + rnd() * 40
            c.disc(x, horizon + s * 0.6, s, (235, 190, 125, 255))
        elif kind == "rocks":
            s = 15 + rnd() * 25
            c.poly([(x - s, horizon), (x - s * 0.6, horizon - s), (x + s * 0.7, horizon - s * 0.8), (x + s, horizon)], (140, 110, 90, 255))
        else:
            c.rect(x - 2, horizon - 22, x + 2, horizon, (100, 70, 40, 255))
            c.disc(x, horizon - 28, 12, (40, 130, 50, 255))
    c.rect(0, horizon, w, h, ground + (255,))
    # The elevated course, running off into the distance, on its pillars.
    c.poly([(150, horizon), (210, horizon), (330, h), (30, h)], (55, 55, 60, 255))
    for y in range(horizon + 4, h, 14):
        t = (y - horizon) / (h - horizon)
        c.rect(180 - 2 - 3 * t, y, 180 + 2 + 3 * t, y + 6 + 4 * t, (250, 215, 60, 255))
    c.poly([(150, horizon), (153, horizon), (38, h), (30, h)], (235, 70, 55, 255))
    c.poly([(207, horizon), (210, horizon), (330, h), (322, h)], (235, 70, 55, 255))
    return c


def speaker(on):
    s = 128
    c = Canvas(s, s)
    white = (255, 255, 255, 255)
    c.rect(22, 48, 46, 80, white)
    c.poly([(44, 48), (72, 24), (72, 104), (44, 80)], white)
    if on:
        for r in (22, 38):
            c.ring(72, 64, r, r + 7, -50, 50, white)
    else:
        red = (255, 90, 80, 255)
        for t in range(-3, 4):
            for k in range(0, 36):
                c.put(84 + k + t, 46 + k, red)
                c.put(84 + k + t, 82 - k, red)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures")
    os.makedirs(out, exist_ok=True)
    levels = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "levels")
    for n, theme in level_themes(levels).items():
        img = level_preview(n, theme)
        write_png(os.path.join(out, "level_%d.png" % n), img.w, img.h, img.px)
    for on in (True, False):
        img = speaker(on)
        write_png(os.path.join(out, "sound_on.png" if on else "sound_off.png"), img.w, img.h, img.px)


if __name__ == "__main__":
    main()
