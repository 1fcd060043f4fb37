#!/usr/bin/python3
"""Opens DXF files with python3-ezdxf and runs its auditor; one JSON line per file:
{"file": name, "mode": "readfile" | "recover" | "failed", "errors": [...],
 "fixes": ["CODE: message" of every repair the auditor made], "layouts": {layout name: entity count},
 "model": {kind: count of model-space entities}, "dangling": ["KIND code -> handle" of each reference
 (groups 320-369, 390-399, 480, 481, 1005) to a handle no object of the file has: the auditor looks
 at only some]}. The recovering reader is tried only when the normal reader refuses the file."""
import collections
import json
import os
import sys

import ezdxf
from ezdxf import recover
from ezdxf.audit import AuditError


def emit(result):
    """One JSON line in one write, so that the lines of processes side by side never mix."""
    os.write(1, (json.dumps(result) + "\n").encode())


def dangling(path):
    """The references of an ASCII DXF file to handles that none of its objects has."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    handles, refs, kind, section = set(), [], b"", b""
    for i in range(0, len(lines) - 1, 2):
        try:
            code = int(lines[i])
        except ValueError:  # a binary file, or the end
            break
        value = lines[i + 1].strip().upper()
        if code == 0:
            kind = value
        elif code == 2 and kind == b"SECTION":
            section = value
        elif code in (5, 105):
            if section != b"HEADER":  # $HANDSEED is no object's
                handles.add(value)
        elif 320 <= code <= 369 or 390 <= code <= 399 or code in (480, 481, 1005):
            refs.append((kind, code, value))
    found = {f"{k.decode(errors='replace')} {c} -> {v.decode(errors='replace')}"
             for k, c, v in refs if v not in (b"", b"0") and v not in handles}
    return sorted(found)[:20]


def check(path):
    result = {"file": path, "mode": "readfile", "errors": [], "fixes": [], "layouts": {}}
    try:
        doc = ezdxf.readfile(path)
    except Exception as error:  # the normal reader refused the file
        result["refused"] = f"{type(error).__name__}: {error}"[:300]
        try:
            doc, _ = recover.readfile(path)
            result["mode"] = "recover"
        except Exception as error2:
            result["mode"] = "failed"
            result["errors"].append(f"{type(error2).__name__}: {error2}"[:300])
            return result
    auditor = doc.audit()
    result["errors"] += [str(e.message)[:300] for e in auditor.errors]
    result["fixes"] = [f"{AuditError(e.code).name}: {e.message}"[:300] for e in auditor.fixes]
    for layout in doc.layouts:
        result["layouts"][layout.name] = len(layout)
    result["model"] = dict(collections.Counter(e.dxftype() for e in doc.modelspace()))
    result["dangling"] = dangling(path)
    return result


for name in sys.argv[1:]:
    emit(check(name))
