#!/usr/bin/python3
"""Writes turned_outlines.dxf: closed outlines in inserts, each beside the same outline drawn side
by side as open pieces, for the vector saves' pictures to be compared half with half.

The model holds two halves of ROWS x COLUMNS cells of CELL units, each half in a frame of lines
(so that a picture's ink box is the two frames). A row is an outline, a column an insert: at 0,
30 and 90 degrees, mirrored and turned, and turned inside a turned insert. The left half inserts
the closed outline (block C<row>), the right half its sides (block S<row>): a LINE for a plain
side, an open two-vertex polyline of the same kind for a side with a bulge or a width. The block
N<half><row> holds the insert at 20 degrees that the last column inserts at 25.

    make_turned_outlines.py [OUT.dxf]
"""
import math
import os
import sys

CELL, MARGIN, GAP = 10.0, 1.0, 4.0
ANGLES = [(0, 1), (30, 1), (90, 1), (30, -1), (25, 1)]  # degrees, x scale; the last is nested
NESTED = 20


def regular(n, r, start):
    return [(r * math.cos(math.radians(start + 360 * i / n)),
             r * math.sin(math.radians(start + 360 * i / n))) for i in range(n)]


SQUARE = [(-3, -3), (3, -3), (3, 3), (-3, 3)]
PENTAGON = [(-3.5, -3), (3.5, -3), (3.5, 1), (0, 3.5), (-2, 2)]  # not symmetric: shows a mirror
# Rows: entity kind, vertices, bulges (to the next vertex), constant width.
ROWS = [
    ("LWPOLYLINE", SQUARE, None, 0),
    ("LWPOLYLINE", regular(6, 3.5, 30), None, 0),  # the bolt head of the sample drawing
    ("POLYLINE", PENTAGON, None, 0),
    ("POLYLINE", SQUARE, None, 0.5),
    ("POLYLINE", SQUARE, [0, 0.1, 0, 0], 0),
    ("LWPOLYLINE", SQUARE, [0, 0, 0, 0.1], 0),  # the closing side bulges
]
HALF = len(ANGLES) * CELL + 2 * MARGIN  # a half's width
TOP = len(ROWS) * CELL + 2 * MARGIN


def pairs(*items):
    return "".join(f"{code}\n{value}\n" for code, value in items)


def block(name, body):
    return (pairs((0, "BLOCK"), (8, "0"), (2, name), (70, 0), (10, 0), (20, 0), (30, 0), (3, name))
            + body + pairs((0, "ENDBLK"), (8, "0")))


def insert(name, x, y, angle, xscale=1):
    return pairs((0, "INSERT"), (8, "0"), (2, name), (10, x), (20, y), (30, 0), (41, xscale),
                 (42, 1), (43, 1), (50, angle))


def line(a, b):
    return pairs((0, "LINE"), (8, "0"), (10, a[0]), (20, a[1]), (30, 0), (11, b[0]), (21, b[1]),
                 (31, 0))


def polyline(kind, points, bulges, width, closed):
    bulges = bulges or [0] * len(points)
    if kind == "LWPOLYLINE":
        out = pairs((0, "LWPOLYLINE"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbPolyline"),
                    (90, len(points)), (70, 1 if closed else 0), (43, width))
        for (x, y), b in zip(points, bulges):
            out += pairs((10, x), (20, y)) + (pairs((42, b)) if b else "")
        return out
    out = pairs((0, "POLYLINE"), (8, "0"), (66, 1), (10, 0), (20, 0), (30, 0),
                (70, 1 if closed else 0), (40, width), (41, width))
    for (x, y), b in zip(points, bulges):
        out += pairs((0, "VERTEX"), (8, "0"), (10, x), (20, y), (30, 0), (40, width),
                     (41, width)) + (pairs((42, b)) if b else "")
    return out + pairs((0, "SEQEND"), (8, "0"))


def sides(kind, points, bulges, width):
    out = ""
    for i, a in enumerate(points):
        b = points[(i + 1) % len(points)]
        bulge = bulges[i] if bulges else 0
        out += polyline(kind, [a, b], [bulge, 0], width, False) if bulge or width else line(a, b)
    return out


def frame(x0):
    corners = [(x0, 0), (x0 + HALF, 0), (x0 + HALF, TOP), (x0, TOP)]
    return "".join(line(corners[i], corners[(i + 1) % 4]) for i in range(4))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                             "turned_outlines.dxf")
    blocks = entities = ""
    for row, (kind, points, bulges, width) in enumerate(ROWS):
        blocks += block(f"C{row}", polyline(kind, points, bulges, width, True))
        blocks += block(f"S{row}", sides(kind, points, bulges, width))
        for half in "CS":
            blocks += block(f"N{half}{row}", insert(f"{half}{row}", 0, 0, NESTED))
    for half, x0 in (("C", 0), ("S", HALF + GAP)):
        entities += frame(x0)
        for row in range(len(ROWS)):
            y = TOP - MARGIN - (row + 0.5) * CELL
            for column, (angle, xscale) in enumerate(ANGLES):
                x = x0 + MARGIN + (column + 0.5) * CELL
                nested = column == len(ANGLES) - 1
                name = f"N{half}{row}" if nested else f"{half}{row}"
                entities += insert(name, x, y, angle, xscale)
    text = (pairs((0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1015"), (0, "ENDSEC"))
            + pairs((0, "SECTION"), (2, "BLOCKS")) + blocks + pairs((0, "ENDSEC"))
            + pairs((0, "SECTION"), (2, "ENTITIES")) + entities + pairs((0, "ENDSEC"), (0, "EOF")))
    with open(out, "w", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
