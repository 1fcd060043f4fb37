#!/usr/bin/env python3
"""Writes samples/sample.dxf, the drawing that ./run.sh opens when it is given no file.

A flange plate in model space (layers, lines, circles, arcs, a closed polyline, texts and four
inserts of one block) and a paper layout "Sheet" with a frame, a title and a viewport onto the
model. ASCII DXF of release 2000, written group by group so that every byte is ours.

    python3 tools/make_sample_dxf.py            # rewrites samples/sample.dxf
    python3 tools/make_sample_dxf.py --check    # fails when the file differs from what it writes
"""
import math
import pathlib
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "samples" / "sample.dxf"


class Writer:
    def __init__(self):
        self.lines = []
        self.next_handle = 0x20

    def handle(self):
        h = "%X" % self.next_handle
        self.next_handle += 1
        return h

    def g(self, code, value):
        if isinstance(value, float):
            text = ("%.6f" % value).rstrip("0")
            value = text + "0" if text.endswith(".") else text
        self.lines.append("%3d" % code if code < 1000 else str(code))
        self.lines.append(str(value))

    def point(self, base, x, y, z=0.0):
        self.g(base, float(x))
        self.g(base + 10, float(y))
        self.g(base + 20, float(z))

    def text(self):
        return "\r\n".join(self.lines) + "\r\n"


# Handles fixed ahead, since tables and objects point at each other.
H = {name: "%X" % value for name, value in {
    "dict_root": 0xC, "dict_layout": 0x1A, "blocks_table": 0x1, "layer_table": 0x2,
    "style_table": 0x3, "ltype_table": 0x5, "view_table": 0x6, "ucs_table": 0x7,
    "vport_table": 0x8, "appid_table": 0x9, "dimstyle_table": 0xA,
    "br_model": 0x1F, "br_paper": 0x1B, "br_bolt": 0x10,
    "layout_model": 0x22, "layout_sheet": 0x1E,
    "blk_model": 0x11, "end_model": 0x12, "blk_paper": 0x13, "end_paper": 0x14,
    "blk_bolt": 0x15, "end_bolt": 0x16, "ltype_bylayer": 0x17, "ltype_byblock": 0x18,
    "ltype_continuous": 0x19, "ltype_center": 0x1C, "layer_0": 0x1D, "style_standard": 0x23,
    "appid_acad": 0x24, "vport_active": 0x25, "dimstyle_standard": 0x26,
}.items()}

LAYERS = [  # name, colour, line type
    ("0", 7, "CONTINUOUS"),
    ("OUTLINE", 7, "CONTINUOUS"),
    ("HOLES", 1, "CONTINUOUS"),
    ("CENTER", 5, "CENTER"),
    ("TEXT", 3, "CONTINUOUS"),
    ("SHEET", 8, "CONTINUOUS"),
]


def section(w, name):
    w.g(0, "SECTION")
    w.g(2, name)


def header(w):
    section(w, "HEADER")
    for name, code, value in [("$ACADVER", 1, "AC1015"), ("$DWGCODEPAGE", 3, "ANSI_1252"),
                              ("$INSUNITS", 70, 4), ("$MEASUREMENT", 70, 1), ("$TILEMODE", 70, 1),
                              ("$LTSCALE", 40, 1.0), ("$TEXTSTYLE", 7, "Standard"),
                              ("$CLAYER", 8, "0"), ("$HANDSEED", 5, "200")]:
        w.g(9, name)
        w.g(code, value)
    for name, p in [("$INSBASE", (0, 0)), ("$EXTMIN", (-10, -10)), ("$EXTMAX", (210, 130)),
                    ("$LIMMIN", (0, 0)), ("$LIMMAX", (420, 297))]:
        w.g(9, name)
        w.point(10, *p)
    w.g(0, "ENDSEC")


def table(w, name, handle, entries):
    w.g(0, "TABLE")
    w.g(2, name)
    w.g(5, handle)
    w.g(330, "0")
    w.g(100, "AcDbSymbolTable")
    w.g(70, len(entries))
    for entry in entries:
        entry()
    w.g(0, "ENDTAB")


def entry_head(w, kind, handle, owner, subclass):
    w.g(0, kind)
    w.g(5, handle)
    w.g(330, owner)
    w.g(100, "AcDbSymbolTableRecord")
    w.g(100, subclass)


def tables(w):
    section(w, "TABLES")

    def vport():
        entry_head(w, "VPORT", H["vport_active"], H["vport_table"], "AcDbViewportTableRecord")
        w.g(2, "*ACTIVE")
        w.g(70, 0)
        w.point(10, 0, 0)
        w.point(11, 1, 1)
        w.g(12, 100.0)
        w.g(22, 60.0)
        w.g(40, 170.0)
        w.g(41, 1.8)
        w.g(42, 50.0)
    table(w, "VPORT", H["vport_table"], [vport])

    def ltype(handle, name, description, dashes):
        def write():
            entry_head(w, "LTYPE", handle, H["ltype_table"], "AcDbLinetypeTableRecord")
            w.g(2, name)
            w.g(70, 0)
            w.g(3, description)
            w.g(72, 65)
            w.g(73, len(dashes))
            w.g(40, float(sum(abs(d) for d in dashes)))
            for d in dashes:
                w.g(49, float(d))
                w.g(74, 0)
        return write
    table(w, "LTYPE", H["ltype_table"], [
        ltype(H["ltype_bylayer"], "ByLayer", "", []),
        ltype(H["ltype_byblock"], "ByBlock", "", []),
        ltype(H["ltype_continuous"], "CONTINUOUS", "Solid line", []),
        ltype(H["ltype_center"], "CENTER", "Center ____ _ ____ _ ____", [12.0, -3.0, 3.0, -3.0]),
    ])

    def layer(name, colour, ltype_name):
        def write():
            entry_head(w, "LAYER", H["layer_0"] if name == "0" else w.handle(), H["layer_table"],
                       "AcDbLayerTableRecord")
            w.g(2, name)
            w.g(70, 0)
            w.g(62, colour)
            w.g(6, ltype_name)
            w.g(370, -3)
        return write
    table(w, "LAYER", H["layer_table"], [layer(*spec) for spec in LAYERS])

    def style():
        entry_head(w, "STYLE", H["style_standard"], H["style_table"], "AcDbTextStyleTableRecord")
        w.g(2, "Standard")
        w.g(70, 0)
        w.g(40, 0.0)
        w.g(41, 1.0)
        w.g(50, 0.0)
        w.g(71, 0)
        w.g(42, 2.5)
        w.g(3, "txt")
        w.g(4, "")
    table(w, "STYLE", H["style_table"], [style])
    table(w, "VIEW", H["view_table"], [])
    table(w, "UCS", H["ucs_table"], [])

    def appid():
        entry_head(w, "APPID", H["appid_acad"], H["appid_table"], "AcDbRegAppTableRecord")
        w.g(2, "ACAD")
        w.g(70, 0)
    table(w, "APPID", H["appid_table"], [appid])

    def dimstyle():
        w.g(0, "DIMSTYLE")
        w.g(105, H["dimstyle_standard"])
        w.g(330, H["dimstyle_table"])
        w.g(100, "AcDbSymbolTableRecord")
        w.g(100, "AcDbDimStyleTableRecord")
        w.g(2, "Standard")
        w.g(70, 0)
    table(w, "DIMSTYLE", H["dimstyle_table"], [dimstyle])

    def block_record(handle, name, layout):
        def write():
            entry_head(w, "BLOCK_RECORD", handle, H["blocks_table"], "AcDbBlockTableRecord")
            w.g(2, name)
            w.g(340, layout)
        return write
    table(w, "BLOCK_RECORD", H["blocks_table"], [
        block_record(H["br_model"], "*Model_Space", H["layout_model"]),
        block_record(H["br_paper"], "*Paper_Space", H["layout_sheet"]),
        block_record(H["br_bolt"], "BOLT", "0"),
    ])
    w.g(0, "ENDSEC")


def entity_head(w, kind, layer, owner, paper=False, subclass=None):
    w.g(0, kind)
    w.g(5, w.handle())
    w.g(330, owner)
    w.g(100, "AcDbEntity")
    if paper:
        w.g(67, 1)
    w.g(8, layer)
    if subclass:
        w.g(100, subclass)


def line(w, layer, owner, a, b, paper=False):
    entity_head(w, "LINE", layer, owner, paper, "AcDbLine")
    w.point(10, *a)
    w.point(11, *b)


def circle(w, layer, owner, c, r, paper=False):
    entity_head(w, "CIRCLE", layer, owner, paper, "AcDbCircle")
    w.point(10, *c)
    w.g(40, float(r))


def arc(w, layer, owner, c, r, start, end):
    entity_head(w, "ARC", layer, owner, False, "AcDbCircle")
    w.point(10, *c)
    w.g(40, float(r))
    w.g(100, "AcDbArc")
    w.g(50, float(start))
    w.g(51, float(end))


def polyline(w, layer, owner, points, closed=True, paper=False):
    entity_head(w, "LWPOLYLINE", layer, owner, paper, "AcDbPolyline")
    w.g(90, len(points))
    w.g(70, 1 if closed else 0)
    for x, y in points:
        w.g(10, float(x))
        w.g(20, float(y))


def text(w, layer, owner, at, height, value, paper=False):
    entity_head(w, "TEXT", layer, owner, paper, "AcDbText")
    w.point(10, *at)
    w.g(40, float(height))
    w.g(1, value)
    w.g(7, "Standard")
    w.g(100, "AcDbText")


def blocks(w):
    section(w, "BLOCKS")
    for blk, end, record, name, paper in [
            (H["blk_model"], H["end_model"], H["br_model"], "*Model_Space", False),
            (H["blk_paper"], H["end_paper"], H["br_paper"], "*Paper_Space", True),
            (H["blk_bolt"], H["end_bolt"], H["br_bolt"], "BOLT", False)]:
        w.g(0, "BLOCK")
        w.g(5, blk)
        w.g(330, record)
        w.g(100, "AcDbEntity")
        if paper:
            w.g(67, 1)
        w.g(8, "0")
        w.g(100, "AcDbBlockBegin")
        w.g(2, name)
        w.g(70, 0)
        w.point(10, 0, 0)
        w.g(3, name)
        w.g(1, "")
        if name == "BOLT":
            # A bolt head seen from above: a hexagon around the shank, drawn by layer.
            circle(w, "0", record, (0, 0), 4)
            polyline(w, "0", record,
                     [(7 * math.cos(math.radians(a)), 7 * math.sin(math.radians(a)))
                      for a in range(30, 390, 60)])
        w.g(0, "ENDBLK")
        w.g(5, end)
        w.g(330, record)
        w.g(100, "AcDbEntity")
        if paper:
            w.g(67, 1)
        w.g(8, "0")
        w.g(100, "AcDbBlockEnd")
    w.g(0, "ENDSEC")


def entities(w):
    section(w, "ENTITIES")
    model, paper = H["br_model"], H["br_paper"]
    # The plate: 200 x 120 with rounded corners of radius 10.
    for a, b in [((10, 0), (190, 0)), ((200, 10), (200, 110)), ((190, 120), (10, 120)),
                 ((0, 110), (0, 10))]:
        line(w, "OUTLINE", model, a, b)
    for c, start in [((190, 10), 270), ((190, 110), 0), ((10, 110), 90), ((10, 10), 180)]:
        arc(w, "OUTLINE", model, c, 10, start, start + 90)
    circle(w, "HOLES", model, (100, 60), 30)
    circle(w, "OUTLINE", model, (100, 60), 42)
    for x, y in [(25, 25), (175, 25), (175, 95), (25, 95)]:
        entity_head(w, "INSERT", "HOLES", model, False, "AcDbBlockReference")
        w.g(2, "BOLT")
        w.point(10, x, y)
        w.g(41, 1.0)
        w.g(42, 1.0)
        w.g(43, 1.0)
        w.g(50, 15.0)
    line(w, "CENTER", model, (-8, 60), (208, 60))
    line(w, "CENTER", model, (100, -8), (100, 128))
    text(w, "TEXT", model, (4, -9), 4, "kvdraw sample flange")
    text(w, "TEXT", model, (136, 60 + 32), 3, "BORE 60")
    # The sheet: an A3 frame, a title block and a viewport onto the plate.
    entity_head(w, "VIEWPORT", "0", paper, True, "AcDbViewport")
    w.point(10, 210, 148.5)
    w.g(40, 420.0)
    w.g(41, 297.0)
    w.g(68, 1)
    w.g(69, 1)
    polyline(w, "SHEET", paper, [(10, 10), (410, 10), (410, 287), (10, 287)], paper=True)
    polyline(w, "SHEET", paper, [(290, 10), (410, 10), (410, 40), (290, 40)], paper=True)
    entity_head(w, "VIEWPORT", "SHEET", paper, True, "AcDbViewport")
    w.point(10, 150, 160)
    w.g(40, 260.0)
    w.g(41, 180.0)
    w.g(68, 2)
    w.g(69, 2)
    w.point(12, 100, 60)
    w.g(45, 150.0)
    text(w, "TEXT", paper, (295, 28), 5, "FLANGE PLATE", paper=True)
    text(w, "TEXT", paper, (295, 16), 3.5, "kvdraw sample - scale 1:1", paper=True)
    w.g(0, "ENDSEC")


def layout(w, handle, name, order, record, paper):
    w.g(0, "LAYOUT")
    w.g(5, handle)
    w.g(330, H["dict_layout"])
    w.g(100, "AcDbPlotSettings")
    w.g(1, "")
    w.g(4, "ISO A3 (420.00 x 297.00 MM)" if paper else "")
    w.g(6, "")
    for code, value in [(40, 7.5), (41, 20.0), (42, 7.5), (43, 20.0),
                        (44, 420.0 if paper else 0.0), (45, 297.0 if paper else 0.0)]:
        w.g(code, value)
    w.g(70, 688 if paper else 1712)
    w.g(72, 1)
    w.g(73, 0)
    w.g(74, 5 if paper else 0)
    w.g(100, "AcDbLayout")
    w.g(1, name)
    w.g(70, 1)
    w.g(71, order)
    w.point(10, 0, 0)
    w.point(11, 420 if paper else 12, 297 if paper else 9)
    w.point(12, 0, 0)
    w.point(14, 0, 0)
    w.point(15, 420 if paper else 210, 297 if paper else 130)
    w.g(146, 0.0)
    w.point(13, 0, 0)
    w.point(16, 1, 0)
    w.point(17, 0, 1)
    w.g(76, 0)
    w.g(330, record)


def objects(w):
    section(w, "OBJECTS")
    w.g(0, "DICTIONARY")
    w.g(5, H["dict_root"])
    w.g(330, "0")
    w.g(100, "AcDbDictionary")
    w.g(3, "ACAD_LAYOUT")
    w.g(350, H["dict_layout"])
    w.g(0, "DICTIONARY")
    w.g(5, H["dict_layout"])
    w.g(330, H["dict_root"])
    w.g(100, "AcDbDictionary")
    w.g(3, "Model")
    w.g(350, H["layout_model"])
    w.g(3, "Sheet")
    w.g(350, H["layout_sheet"])
    layout(w, H["layout_model"], "Model", 0, H["br_model"], False)
    layout(w, H["layout_sheet"], "Sheet", 1, H["br_paper"], True)
    w.g(0, "ENDSEC")


def build():
    w = Writer()
    w.next_handle = 0x100
    header(w)
    tables(w)
    blocks(w)
    entities(w)
    objects(w)
    w.g(0, "EOF")
    return w.text()


def main():
    data = build().encode("ascii")
    if "--check" in sys.argv[1:]:
        if not OUT.exists() or OUT.read_bytes() != data:
            sys.exit("%s differs from what %s writes" % (OUT, sys.argv[0]))
        return
    OUT.parent.mkdir(exist_ok=True)
    OUT.write_bytes(data)


if __name__ == "__main__":
    main()
