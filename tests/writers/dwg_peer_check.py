#!/usr/bin/python3
"""Reads DWG files with the peer DWG tools (../shared/tools/peers): dwgread gives every object,
dwg2dxf converts the drawing, and python3-ezdxf audits the converted DXF. One JSON line per file:
{"file": name, "rc": exit status of dwgread, "errors": [error lines of dwgread],
 "dangling": [dwgread's warnings of a handle no object has, then "KIND field -> handle" for each
 reference of an object (in its fields, its extended data, the header's) to a handle no object of
 the file has], "misdirected": ["KIND field -> handle (kind named)" for each reference to an object
 of a kind its field does not take: a layer field naming no LAYER, a block field no BLOCK_HEADER],
 "entities": {kind: count of entities owned by model or paper space},
 "dxf_errors": [auditor errors of the converted DXF; "recovered" when only ezdxf's recovering
 reader took it], "dxf_entities": {kind: count in the layouts of the converted DXF},
 "dxf_same": the converted DXF's layouts hold as many entities as dwgread found}.
With KV_PEER_DXF_DIR set, the converted DXF is kept there under the DWG's name ("dxf": its path).
Usage: dwg_peer_check.py PEERS_FOLDER FILE.dwg..."""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile

import ezdxf
from ezdxf import recover


def emit(result):
    """One JSON line in one write, so that the lines of processes side by side never mix."""
    os.write(1, (json.dumps(result) + "\n").encode())


def references(value, field, out):
    """The handle references under a field: [code, size, value, absolute handle], code 2 to 12."""
    if isinstance(value, dict):
        for key, item in value.items():
            references(item, key, out)
    elif isinstance(value, list):
        if (len(value) == 4 and all(isinstance(i, int) for i in value) and 2 <= value[0] <= 12
                and field not in ("vertind", "HANDSEED")):
            out.append((field, value[3]))
        else:
            for item in value:
                references(item, field, out)


def dangling(data):
    """The references of the objects and of the header to handles no object of the file has."""
    objects = data.get("OBJECTS", [])
    handles = {o["handle"][2] for o in objects if isinstance(o.get("handle"), list)}
    found = []
    for o in objects:
        refs = []
        references({k: v for k, v in o.items() if k != "handle"}, "", refs)
        # Extended data: the application's handle, and the values of handle items (code 1005).
        for item in o.get("eed") or []:
            if not isinstance(item, dict):
                continue
            if isinstance(item.get("handle"), list):
                refs.append(("eed application", item["handle"][-1]))
            if item.get("code") == 5 and isinstance(item.get("value"), list):
                refs.append(("eed 1005", item["value"][-1]))
        found += [f"{o.get('object') or o.get('entity')} {field} -> {h:X}" for field, h in refs
                  if h and h not in handles]
    refs = []
    references(data.get("HEADER", {}), "", refs)
    found += [f"HEADER {field} -> {h:X}" for field, h in refs if h and h not in handles]
    return sorted(set(found))[:20]


# The kinds of object a reference may name, by its field (the same in the header and in every
# object that has the field).
KINDS = {"layer": {"LAYER"}, "CLAYER": {"LAYER"}, "ltype": {"LTYPE"}, "CELTYPE": {"LTYPE"},
         "style": {"STYLE"}, "TEXTSTYLE": {"STYLE"}, "DIMTXSTY": {"STYLE"},
         "dimstyle": {"DIMSTYLE"}, "DIMSTYLE": {"DIMSTYLE"}, "mlinestyle": {"MLINESTYLE"},
         "imagedef": {"IMAGEDEF"}, "block_entity": {"BLOCK"}, "endblk_entity": {"ENDBLK"},
         "block_header": {"BLOCK_HEADER"}, "block": {"BLOCK_HEADER"},
         "model_space": {"BLOCK_HEADER"}, "paper_space": {"BLOCK_HEADER"},
         "BLOCK_RECORD_MSPACE": {"BLOCK_HEADER"}, "BLOCK_RECORD_PSPACE": {"BLOCK_HEADER"},
         "DIMBLK": {"BLOCK_HEADER"}, "DIMBLK1": {"BLOCK_HEADER"}, "DIMBLK2": {"BLOCK_HEADER"},
         "DIMLDRBLK": {"BLOCK_HEADER"}, "layout": {"LAYOUT"}}
# The dimension variables whose overrides (the "DSTYLE" extended data) hold a handle.
DSTYLE_KINDS = {340: {"STYLE"}, 341: {"BLOCK_HEADER"}, 342: {"BLOCK_HEADER"},
                343: {"BLOCK_HEADER"}, 344: {"BLOCK_HEADER"}}


def misdirected(data):
    """The references that name an object of a kind their field does not take (a BLOCK where a
    block record belongs), in the fields above and in dimension-style overrides."""
    objects = data.get("OBJECTS", [])
    kinds = {o["handle"][2]: o.get("object") or o.get("entity") for o in objects
             if isinstance(o.get("handle"), list)}
    found = []

    def judge(owner, fields):
        refs = []
        references(fields, "", refs)
        found.extend(f"{owner} {field} -> {h:X} ({kinds[h]})" for field, h in refs
                     if field in KINDS and h in kinds and kinds[h] not in KINDS[field])

    for o in objects:
        owner = o.get("object") or o.get("entity")
        judge(owner, {k: v for k, v in o.items() if k != "handle"})
        variable = None
        for item in o.get("eed") or []:
            if not isinstance(item, dict):
                continue
            value = item.get("value")
            if item.get("code") == 5 and variable in DSTYLE_KINDS and isinstance(value, list):
                h = value[-1]
                if h in kinds and kinds[h] not in DSTYLE_KINDS[variable]:
                    found.append(f"{owner} DSTYLE {variable} -> {h:X} ({kinds[h]})")
            variable = value if item.get("code") == 70 else None
    judge("HEADER", data.get("HEADER", {}))
    return sorted(set(found))[:20]


def check(peers, path):
    result = {"file": path, "errors": [], "dangling": [], "entities": {}, "dxf_errors": [],
              "dxf_entities": {}}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.json")
        # Its warnings (a handle that no object has among them) only from verbosity 1 on.
        run = subprocess.run([os.path.join(peers, "dwgread"), "-v1", "-O", "JSON", "-o", out, path],
                             capture_output=True, text=True, timeout=120)
        result["rc"] = run.returncode
        result["errors"] = [l[:300] for l in run.stderr.splitlines() if "ERROR" in l][:20]
        result["dangling"] = [l[:300] for l in run.stderr.splitlines()
                              if "handle not found" in l][:20]
        try:
            with open(out, encoding="utf-8", errors="replace") as f:
                data = json.load(f)
        except Exception as error:
            result["errors"].append(f"JSON: {error}"[:300])
            return result
        result["dangling"] += dangling(data)
        result["misdirected"] = misdirected(data)
        objects = data.get("OBJECTS", [])
        by_handle = {}
        for o in objects:
            h = o.get("handle")
            if isinstance(h, list) and len(h) >= 3:
                by_handle[h[2]] = o
        spaces = set()
        for o in objects:
            if o.get("object") == "BLOCK_HEADER" and o.get("name", "").upper() in (
                    "*MODEL_SPACE", "*PAPER_SPACE"):
                spaces.add(o["handle"][2])
        counts = collections.Counter()
        without_block = 0
        for o in objects:
            kind = o.get("entity")
            if not kind or kind in ("BLOCK", "ENDBLK", "SEQEND") or kind.startswith("VERTEX"):
                continue
            if kind == "ATTRIB":
                continue
            owner = o.get("ownerhandle")
            mode = o.get("entmode")
            if mode in (1, 2) or (isinstance(owner, list) and owner and owner[-1] in spaces):
                counts[kind] += 1
                block = o.get("block")
                if kind.startswith("DIMENSION") and isinstance(block, list) and block[-1] == 0:
                    without_block += 1
        result["entities"] = dict(counts)
        # Also the names of the layouts, for the tests that look for one.
        result["layouts"] = [o.get("layout_name", "") for o in objects
                             if o.get("object") == "LAYOUT"]
        conv = subprocess.run([os.path.join(peers, "dwg2dxf"), "-y", path], cwd=tmp,
                              capture_output=True, text=True, timeout=120)
        dxf = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".dxf")
        if not os.path.exists(dxf):
            result["dxf_errors"].append("dwg2dxf wrote nothing: " + conv.stderr[-300:])
            return result
        keep = os.environ.get("KV_PEER_DXF_DIR")
        if keep:
            result["dxf"] = shutil.copy(dxf, keep)
        try:
            doc = ezdxf.readfile(dxf)
        except Exception:
            try:
                doc, _ = recover.readfile(dxf)
                result["dxf_errors"].append("recovered")
            except Exception as error:
                result["dxf_errors"].append(f"{type(error).__name__}: {error}"[:300])
                return result
        auditor = doc.audit()
        result["dxf_errors"] += [str(e.message)[:300] for e in auditor.errors]
        dxf_counts = collections.Counter()
        for layout in doc.layouts:
            for e in layout:
                dxf_counts[e.dxftype()] += 1
        result["dxf_entities"] = dict(dxf_counts)
        # Some kinds have other names in DXF (DIMENSION_LINEAR is a DIMENSION): totals compare.
        # The converter leaves out a dimension without a block (our writer gives a dimension
        # whose block the document lacks an empty block of its own: none should be counted).
        result["dims_without_block"] = without_block
        result["dxf_same"] = sum(dxf_counts.values()) + without_block == sum(counts.values())
    return result


def main():
    peers = sys.argv[1]
    for path in sys.argv[2:]:
        try:
            emit(check(peers, path))
        except Exception as error:
            emit({"file": path, "errors": [f"{type(error).__name__}: {error}"[:300]],
                              "entities": {}, "dxf_errors": [], "dxf_entities": {}})


if __name__ == "__main__":
    main()
