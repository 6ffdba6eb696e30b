#!/usr/bin/env python3
"""Draws the Corvessa emblem into resources/CorvessaLogo.png.

A bold C ring opening to the right, with a teal dot in its mouth. The ring is a dark,
unsaturated grey so that the editor can recolour it for its header; the dot keeps its
colour. Edges are anti-aliased from signed distances, so the output is the same on every
run and every machine. Standard library only.
"""

import math
import os
import struct
import zlib

SIZE = 512
CENTRE = SIZE / 2.0

RING_RADIUS = 164.0       # radius of the ring's centre line
RING_HALF_WIDTH = 38.0
GAP_HALF_ANGLE = math.radians(40.0)  # half the opening, about the 3 o'clock direction

DOT_CENTRE = (CENTRE + RING_RADIUS, CENTRE)
DOT_RADIUS = 34.0

RING_RGB = (0x2a, 0x2c, 0x30)  # dark grey: saturation and brightness low enough to be recoloured
DOT_RGB = (0x3f, 0xd0, 0xc9)   # the teal accent


def ring_distance(px, py):
    """Signed distance to the C: an arc with round caps."""
    dx, dy = px - CENTRE, py - CENTRE
    angle = abs(math.atan2(dy, dx))

    if angle >= GAP_HALF_ANGLE:
        return abs(math.hypot(dx, dy) - RING_RADIUS) - RING_HALF_WIDTH

    capx = RING_RADIUS * math.cos(GAP_HALF_ANGLE)
    capy = RING_RADIUS * math.sin(GAP_HALF_ANGLE)
    return math.hypot(dx - capx, abs(dy) - capy) - RING_HALF_WIDTH


def dot_distance(px, py):
    return math.hypot(px - DOT_CENTRE[0], py - DOT_CENTRE[1]) - DOT_RADIUS


def coverage(distance):
    """Area of a pixel inside the shape, from the distance at its centre (one pixel wide ramp)."""
    return min(1.0, max(0.0, 0.5 - distance))


def alpha_byte(cover):
    return int(round(cover * 255.0))


def render():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            ring = alpha_byte(coverage(ring_distance(px, py)))
            dot = alpha_byte(coverage(dot_distance(px, py)))

            # The shapes never touch, so a pixel belongs to at most one of them.
            if ring > 0:
                row += bytes(RING_RGB) + bytes([ring])
            elif dot > 0:
                row += bytes(DOT_RGB) + bytes([dot])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def write_png(path, pixels):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", header)
           + chunk(b"IDAT", zlib.compress(pixels, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "resources", "CorvessaLogo.png")
    write_png(os.path.normpath(out), render())


if __name__ == "__main__":
    main()
