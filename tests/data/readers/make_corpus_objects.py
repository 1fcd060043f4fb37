#!/usr/bin/python3
"""Writes corpus_objects.txt: what another DXF reader (python3-ezdxf) finds in the corpus DXFs,
for the reader tests to compare with: the items of every XRECORD, the DICTIONARYVAR values of the
variable dictionary, and the draw order of model space where a SORTENTSTABLE orders it.

Run from this folder: ./make_corpus_objects.py ../../../../shared/corpus/dxf > corpus_objects.txt
Lines: "FILE name", "X handle count" then count lines "code<TAB>value", "V name<TAB>value",
"ORDER handle handle ...", "L nonempty<TAB>name" for the layouts of R13 and later (1 when it holds
entities, or is the model layout). Values: integers in decimal, floats with repr, handles and bytes in
upper-case hexadecimal, bytes as their count and FNV-1a hash ("3:1A2B3C4D"), texts as they are (tabs and line ends never occur in these files)."""
import glob
import os
import sys

import ezdxf
from ezdxf.lldxf.types import DXFVertex

HANDLE_CODES = set(range(320, 370)) | set(range(390, 400)) | {5, 105, 1005}


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def value_text(code, value):
    if isinstance(value, (bytes, bytearray)):
        return "%d:%08X" % (len(value), fnv1a(value))
    if code in HANDLE_CODES:
        return "%X" % int(str(value), 16)
    if isinstance(value, float):
        return repr(value)
    return str(value)


def xrecord_items(x):
    out = []
    for tag in x.tags:
        if isinstance(tag, DXFVertex):
            for i, v in enumerate(tag.value):
                out.append((tag.code + 10 * i, repr(float(v))))
        else:
            out.append((tag.code, value_text(tag.code, tag.value)))
    return out


def main(folder):
    for path in sorted(glob.glob(os.path.join(folder, "*.dxf")) + glob.glob(os.path.join(folder, "*.DXF"))):
        name = os.path.basename(path)
        try:
            doc = ezdxf.readfile(path)
        except Exception:
            continue
        print("FILE", name)
        for x in doc.objects.query("XRECORD"):
            items = xrecord_items(x)
            print("X", x.dxf.handle, len(items))
            for code, text in items:
                print("%d\t%s" % (code, text))
        # Some writers give the root entry in capitals: names compare ignoring case.
        vars_ = None
        for key, obj in doc.rootdict.items():
            if key.upper() == "ACDBVARIABLEDICTIONARY":
                vars_ = obj
        if vars_ is not None:
            for key, obj in vars_.items():
                if obj.dxftype() == "DICTIONARYVAR":
                    print("V %s\t%s" % (key, obj.dxf.value))
        if doc.dxfversion > "AC1009":
            for layout in doc.layouts:
                print("L %d\t%s" % (1 if len(layout) or layout.is_modelspace else 0, layout.name))
        if len(doc.objects.query("SORTENTSTABLE")):
            msp = doc.modelspace()
            print("ORDER", " ".join(e.dxf.handle for e in msp.entities_in_redraw_order()))


if __name__ == "__main__":
    main(sys.argv[1])
