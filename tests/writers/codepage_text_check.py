#!/usr/bin/python3
"""Reads the texts of DXF and DWG files as other readers do.
Usage: codepage_text_check.py PEERS_FOLDER FILE CODEC [FILE CODEC ...], CODEC being the Python
codec of the file's code page. One JSON line per file, for a DXF file:
{"file": name, "undefined": [bytes that the codec does not define, with where they are],
 "texts": [the MTEXT and TEXT strings, decoded by the codec, "\\U+" escapes resolved],
 "ezdxf": {"errors": [decoding complaints of python3-ezdxf's recovering reader],
           "texts": [the same strings as ezdxf reads them],
           "ltypes": [the texts of the line types' text elements as ezdxf reads them]} or null
 when ezdxf takes the file's $DWGCODEPAGE for another code page (it knows the ANSI_ names of the
 Windows pages only)};
for a DWG file, what the peer's dwgread (in PEERS_FOLDER) makes of it:
{"file": name, "errors": [its error and warning lines], "texts": [the MTEXT and TEXT strings],
 "ltypes": [the texts of the line types' text elements: dwgread gives their area's bytes as they
 are, here decoded by the codec, "\\U+" escapes kept]}."""
import codecs
import json
import os
import subprocess
import sys
import tempfile

from ezdxf import recover
from ezdxf.audit import AuditError
from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools.codepage import toencoding


def emit(result):
    os.write(1, (json.dumps(result) + "\n").encode())


def groups(text):
    lines = text.split("\r\n")
    return [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def texts(pairs):
    """MTEXT: its 3 groups and then its 1 group joined; TEXT: its 1 group."""
    found, kind, pieces = [], None, []
    for code, value in pairs + [(0, "EOF")]:
        if code == 0:
            if kind:
                found.append("".join(pieces))
            kind, pieces = (value if value in ("MTEXT", "TEXT") else None), []
        elif kind and code in (1, 3):
            pieces.append(value)
    return [decode_dxf_unicode(t) for t in found]


def check(path, codec):
    data = open(path, "rb").read()
    result = {"file": path, "undefined": [], "texts": [], "ezdxf": None}

    def undefined(error):
        result["undefined"].append(f"{error.object[error.start:error.end].hex()} at {error.start}")
        return "\ufffd", error.end

    codecs.register_error("kv_undefined", undefined)
    pairs = groups(data.decode(codec, errors="kv_undefined"))
    result["texts"] = texts(pairs)
    page = next((pairs[i + 1][1] for i, p in enumerate(pairs[:-1]) if p == (9, "$DWGCODEPAGE")),
                "")
    if toencoding(page) == codec:
        doc, auditor = recover.readfile(path)
        result["ezdxf"] = {
            "errors": [e.message for e in auditor.errors + auditor.fixes
                       if e.code == AuditError.DECODING_ERROR],
            "texts": [e.text if e.dxftype() == "MTEXT" else e.dxf.text
                      for e in doc.modelspace().query("MTEXT TEXT")],
            "ltypes": [t.value for lt in doc.linetypes for t in lt.pattern_tags.tags
                       if t.code == 9]}
    return result


def ltype_texts(objects, codec):
    """Each text element's text: from where its shape code points in the area to a zero."""
    found = []
    for o in objects:
        if o.get("object") != "LTYPE":
            continue
        area = bytes.fromhex(o.get("strings_area", ""))
        for dash in o.get("dashes", []):
            if dash.get("shape_flag", 0) & 2:
                start = dash.get("complex_shapecode", 0)
                end = area.find(0, start)
                found.append(area[start:end if end >= 0 else len(area)].decode(codec))
    return found


def check_dwg(peers, path, codec):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.json")
        run = subprocess.run([os.path.join(peers, "dwgread"), "-O", "JSON", "-o", out, path],
                             capture_output=True, text=True, errors="replace", timeout=60)
        with open(out, encoding="utf-8", errors="surrogateescape") as f:
            objects = json.load(f).get("OBJECTS", [])
    return {"file": path,
            "errors": [l for l in run.stderr.splitlines() if "ERROR" in l or "Warning" in l],
            "texts": [o.get("text") if o["entity"] == "MTEXT" else o.get("text_value")
                      for o in objects if o.get("entity") in ("MTEXT", "TEXT")],
            "ltypes": ltype_texts(objects, codec)}


for i in range(2, len(sys.argv) - 1, 2):
    path, codec = sys.argv[i], sys.argv[i + 1]
    emit(check_dwg(sys.argv[1], path, codec) if path.endswith(".dwg") else check(path, codec))
