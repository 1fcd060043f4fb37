#!/usr/bin/python3
"""Writes the MTEXT column fixtures: R2000 DXF files whose texts run in linked columns, kept as
files before R2018 keep them. The first column's "ACAD" extended data holds the column info, the
handles of the further columns (one MTEXT each) and the defined height; each further column holds
only its defined height.

mtext_columns_linked.dxf: three static columns.
mtext_columns_framed.dxf: two static columns, each in a frame (a closed LWPOLYLINE) that the first
column names in its text borders.
mtext_columns_r2018.dxf: the newer form for comparison, one MTEXT whose embedded object gives
dynamic columns of the defined height and leaves their count (0) to the text: three paragraphs
with a column break after each but the last."""
import os

WORDS = ["Lorem ipsum dolor sit amet, consetetur sadipscing elitr, sed diam nonumy eirmod tempor",
         "invidunt ut labore et dolore magna aliquyam erat, sed diam voluptua. At vero eos et",
         "accusam et justo duo dolores et ea rebum. Stet clita kasd gubergren, no sea takimata"]
WIDTH, GUTTER, HEIGHT, TOP = 40.0, 5.0, 30.0, 30.0


def g(code, value):
    return f"{code:>3}\n{value}\n"


def pair(key, code, value):
    return g(1070, key) + g(code, value)


def part(name, body):
    return g(1000, f"ACAD_MTEXT_{name}_BEGIN") + body + g(1000, f"ACAD_MTEXT_{name}_END")


def mtext(handle, column, text, xdata):
    x = column * (WIDTH + GUTTER)
    return (g(0, "MTEXT") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText")
            + g(10, x) + g(20, TOP) + g(30, 0.0) + g(40, 3.0) + g(41, WIDTH) + g(71, 1)
            + g(1, text) + g(1001, "ACAD") + xdata)


def frame(handle, column):
    x = column * (WIDTH + GUTTER)
    out = (g(0, "LWPOLYLINE") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0")
           + g(100, "AcDbPolyline") + g(90, 4) + g(70, 1))
    for px, py in ((x - 1, TOP + 1), (x + WIDTH + 1, TOP + 1), (x + WIDTH + 1, TOP - HEIGHT - 1),
                   (x - 1, TOP - HEIGHT - 1)):
        out += g(10, px) + g(20, py)
    return out


def drawing(count, framed):
    texts = ["2A", "2B", "2C"][:count]
    frames = ["3A", "3B", "3C"][:count] if framed else []
    info = (pair(75, 1070, 1) + pair(79, 1070, 0) + pair(76, 1070, count) + pair(78, 1070, 0)
            + pair(48, 1040, WIDTH) + pair(49, 1040, GUTTER))
    linked = pair(47, 1070, count) + "".join(g(1005, h) for h in texts[1:])
    height = part("DEFINED_HEIGHT", pair(46, 1040, HEIGHT))
    first = part("COLUMN_INFO", info) + part("COLUMNS", linked) + height
    if framed:
        first += part("TEXT_BORDERS", "".join(g(1005, h) for h in frames))
    out = g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1015")
    out += g(9, "$HANDSEED") + g(5, "40") + g(0, "ENDSEC")
    out += g(0, "SECTION") + g(2, "ENTITIES")
    for i, handle in enumerate(texts):
        # A column break ends each column but the last, so that the texts run on as one.
        text = WORDS[i] + ("\\N" if i + 1 < count else "")
        out += mtext(handle, i, text, first if i == 0 else height)
    for i, handle in enumerate(frames):
        out += frame(handle, i)
    return out + g(0, "ENDSEC") + g(0, "EOF")


def newer():
    out = g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1032")
    out += g(9, "$HANDSEED") + g(5, "40") + g(0, "ENDSEC")
    out += g(0, "SECTION") + g(2, "ENTITIES")
    out += (g(0, "MTEXT") + g(5, "2A") + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText")
            + g(10, 0.0) + g(20, TOP) + g(30, 0.0) + g(40, 3.0) + g(41, WIDTH) + g(46, HEIGHT)
            + g(71, 1) + g(1, "\\N".join(WORDS)) + g(101, "Embedded Object") + g(70, 1)
            + g(10, 1.0) + g(20, 0.0) + g(30, 0.0) + g(11, 0.0) + g(21, TOP) + g(31, 0.0)
            + g(40, WIDTH) + g(41, HEIGHT) + g(42, 3 * WIDTH + 2 * GUTTER) + g(43, HEIGHT)
            + g(71, 2) + g(72, 0) + g(44, WIDTH) + g(45, GUTTER) + g(73, 1) + g(74, 0))
    return out + g(0, "ENDSEC") + g(0, "EOF")


here = os.path.dirname(os.path.abspath(__file__))
for name, count, framed in (("mtext_columns_linked.dxf", 3, False),
                            ("mtext_columns_framed.dxf", 2, True)):
    with open(os.path.join(here, name), "w", newline="\r\n") as f:
        f.write(drawing(count, framed))
with open(os.path.join(here, "mtext_columns_r2018.dxf"), "w", newline="\r\n") as f:
    f.write(newer())
