#!/usr/bin/env python3
"""Writes the plain placeholder bitmaps of the editor (RGBA PNG files).

Usage: make_placeholders.py <output folder>

background.png 189 x 250, knob.png 49 x 4459 (91 frames of 49 x 49, pointer
from -135 to +135 degrees), field.png 42 x 12. Run by hand; the PNG files are
committed and the build only embeds them.
"""
import math
import os
import struct
import sys
import zlib

# Knob and field places of the first layout: three knobs above, two below.
KNOBS = [(10, 40), (70, 40), (130, 40), (40, 130), (100, 130)]
FIELD_W, FIELD_H = 42, 12


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def background(x, y):
    for kx, ky in KNOBS:
        fx, fy = kx + 4, ky + 52
        if fx <= x < fx + FIELD_W and fy <= y < fy + FIELD_H:
            return (20, 20, 24, 255)  # sunk field under a knob
        if kx <= x < kx + 49 and ky <= y < ky + 49:
            return (52, 56, 64, 255)
    if y < 30:
        return (30, 60, 90, 255)  # title strip
    return (70, 74, 82, 255)


def knob(x, y):
    frame, fy = divmod(y, 49)
    cx = cy = 24.0
    dx, dy = x - cx, fy - cy
    r = math.hypot(dx, dy)
    if r > 22.5:
        return (0, 0, 0, 0)
    angle = math.radians(-135.0 + 270.0 * frame / 90.0)
    px, py = math.sin(angle), -math.cos(angle)
    along = dx * px + dy * py
    across = abs(dx * py - dy * px)
    if 4.0 < along < 21.0 and across < 1.6:
        return (240, 240, 240, 255)
    return (150, 156, 168, 255) if r > 20.5 else (96, 100, 110, 255)


def field(x, y):
    edge = x in (0, FIELD_W - 1) or y in (0, FIELD_H - 1)
    return (160, 160, 160, 255) if edge else (232, 232, 228, 255)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    write_png(os.path.join(out, "background.png"), 189, 250, background)
    write_png(os.path.join(out, "knob.png"), 49, 49 * 91, knob)
    write_png(os.path.join(out, "field.png"), FIELD_W, FIELD_H, field)
