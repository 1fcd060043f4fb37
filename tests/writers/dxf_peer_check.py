#!/usr/bin/python3
"""Opens DXF files with python3-ezdxf and runs its auditor; one JSON line per file:
{"file": name, "mode": "readfile" | "recover" | "failed", "errors": [...],
 "fixes": ["CODE: message" of every repair the auditor made], "layouts": {layout name: entity count},
 "model": {kind: count of model-space entities}}. The recovering reader is tried only when the normal
reader refuses the file."""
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
    return result


for name in sys.argv[1:]:
    emit(check(name))
