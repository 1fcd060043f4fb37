#!/usr/bin/python3
"""Writes points.dxf: ten POINTs of a few colours and line weights in a row, under them a LINE and
above them a polyline with a repeated vertex, for the vector saves to show each point as a dot
where our raster draws one, and the lines as they are.

The points lie at x = 5, 15, ... 95 and y = 5; the line runs from (0, 0) to (100, 0), the
polyline from (0, 10) to (100, 10) through (50, 10) twice. The header sets no point mode (0: a
point is a dot).

    make_points.py [OUT.dxf]
"""
import os
import sys

COLOURS = [1, 3, 5, 7, 6]  # red, green, blue, black on white, magenta
WEIGHTS = [-3, 0, 25, 50, 100]  # by default, then hundredths of a millimetre


def pairs(*items):
    return "".join(f"{code}\n{value}\n" for code, value in items)


def point(i):
    return pairs((0, "POINT"), (100, "AcDbEntity"), (8, "0"), (62, COLOURS[i % len(COLOURS)]),
                 (370, WEIGHTS[i // 2 % len(WEIGHTS)]), (100, "AcDbPoint"), (10, 5 + 10 * i),
                 (20, 5), (30, 0))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                             "points.dxf")
    entities = "".join(point(i) for i in range(10))
    entities += pairs((0, "LINE"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbLine"), (10, 0),
                      (20, 0), (30, 0), (11, 100), (21, 0), (31, 0))
    vertices = [(0, 10), (50, 10), (50, 10), (100, 10)]
    entities += pairs((0, "LWPOLYLINE"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbPolyline"),
                      (90, len(vertices)), (70, 0))
    for x, y in vertices:
        entities += pairs((10, x), (20, y))
    text = (pairs((0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1015"), (9, "$PDMODE"),
                  (70, 0), (0, "ENDSEC"))
            + pairs((0, "SECTION"), (2, "ENTITIES")) + entities + pairs((0, "ENDSEC"), (0, "EOF")))
    with open(out, "w", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
