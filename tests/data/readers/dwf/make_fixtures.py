#!/usr/bin/env python3
"""Writes the W2D and DWF fixtures of the DWF reader's tests from the corpus sheet.

The sheet's W2D stream is taken from the corpus package; its embedded raster record (opcode 12,
no entities, only its two corner points move the running position) keeps its corners and loses
its pixel data, so that the fixtures stay small and still give the package's entities:
  sheet.w2d    the stream as a bare W2D file
  classic.dwf  "(DWF V00.55)" followed by the stream's body (a classic DWF)
  sheet.dwfx   a zip archive without header: a manifest listing the stream, and the stream
Usage: make_fixtures.py [corpus package]  (default: the corpus beside the checkout)
"""
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, '..', '..', '..', '..', '..', '..', 'shared', 'corpus', 'dwf',
                       'underlay.dwf')


def sheet_stream(package):
    with zipfile.ZipFile(package) as z:
        for info in z.infolist():
            if info.filename.lower().endswith('.w2d'):
                return z.read(info)
    raise SystemExit('no W2D entry in ' + package)


def shrink_images(data):
    """Replaces the payload of every raster record by nothing, keeping its corners."""
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == 0x7B and i + 7 <= len(data):
            size = struct.unpack_from('<i', data, i + 1)[0]
            op = struct.unpack_from('<H', data, i + 5)[0]
            end = i + 5 + size  # one past the closing brace
            if (2 <= op <= 9 or op == 12) and 0 < size and end <= len(data) and data[end - 1] == 0x7D:
                body = data[i + 7:i + 7 + 4 + 16]  # four skipped bytes, two corner points
                out += b'{' + struct.pack('<iH', 2 + len(body) + 1, op) + body + b'}'
                i = end
                continue
        out.append(data[i])
        i += 1
    return bytes(out)


MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<dwf:Manifest xmlns:dwf="DWF-Manifest:6.0" version="6.0">'
            '<dwf:Sections><dwf:Section type="ePlot" name="sheet" title="Underlay_R2013-Model">'
            '<dwf:Toc><dwf:Resource role="2d streaming graphics" mime="application/x-w2d" '
            'href="sheet/graphics.w2d"/></dwf:Toc></dwf:Section></dwf:Sections></dwf:Manifest>')


def main():
    package = sys.argv[1] if len(sys.argv) > 1 else DEFAULT
    stream = shrink_images(sheet_stream(package))
    assert stream[:6] == b'(W2D V', stream[:12]
    with open(os.path.join(HERE, 'sheet.w2d'), 'wb') as f:
        f.write(stream)
    with open(os.path.join(HERE, 'classic.dwf'), 'wb') as f:
        f.write(b'(DWF V00.55)' + stream[12:])
    with zipfile.ZipFile(os.path.join(HERE, 'sheet.dwfx'), 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in (('manifest.xml', MANIFEST.encode()), ('sheet/graphics.w2d', stream)):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


if __name__ == '__main__':
    main()
