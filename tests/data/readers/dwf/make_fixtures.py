#!/usr/bin/env python3
"""Writes the W2D and DWF fixtures of the DWF reader's tests from the corpus sheet.

The sheet's W2D stream is taken from the corpus package; its embedded raster record (opcode 12,
no entities, only its two corner points move the running position) keeps its corners and loses
its pixel data, so that the fixtures stay small and still give the package's entities:
  sheet.w2d    the stream as a bare W2D file
  classic.dwf  "(DWF V00.55)" followed by the stream's body (a classic DWF)
  sheet.dwfx   a zip archive without header: a manifest listing the stream, and the stream
  model.w3d    a W3D stream written here: colour, weight, a segment moved by a modelling matrix
               holding a line and a compressed shell, a plain shell, a circle, a bounding box,
               a text and a view; its second half is a compressed tail
  model3d.dwf  a package "(DWF V06.00)" + zip: the sheet's stream and model.w3d as two sections
Usage: make_fixtures.py [corpus package]  (default: the corpus beside the checkout)
"""
import os
import struct
import sys
import zipfile
import zlib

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


def f32(*values):
    return b''.join(struct.pack('<f', v) for v in values)


def counted(text):
    return bytes([len(text)]) + text.encode('latin-1')


def w3d_stream():
    """A W3D stream of every kind of record the reader turns into entities."""
    head = b';; HSF V16.50 \n'
    head += b'~' + bytes([0, 255, 0, 0])                          # red
    head += b'=' + f32(0.5)                                       # weight
    head += b'(' + counted('part 1')                              # segment "part$201"
    head += b'%' + f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0)       # moved by (10, 0, 0)
    head += b'l' + f32(0, 0, 0, 1, 1, 1)
    # A compressed shell: an Edgebreaker block of one operation E (one triangle), then the
    # three points plainly.
    block = bytes([2, 0, 0, 0]) + struct.pack('<5i', 1, 0, 0, 3, 0) + bytes([2])
    head += b'S' + bytes([0x40]) + struct.pack('<i', 0) + b'\0\0' + struct.pack('<i', len(block))
    head += block + f32(0, 0, 0, 1, 0, 0, 0, 1, 0)
    head += b')'
    tail = b'S' + bytes([0x02]) + struct.pack('<i', 0) + b'\0' + struct.pack('<i', 4)
    tail += f32(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0)
    faces = bytes([8, 3, 0, 1, 2, 3, 0, 2, 3])
    tail += b'\0' + struct.pack('<i', len(faces)) + faces
    tail += b'C' + f32(1, 0, 0, 0, 1, 0, -1, 0, 0) + b'\0'
    tail += b'B' + b'\0' + f32(0, 0, 0, 2, 1, 1)
    tail += b'F' + bytes([0x13, 0x13]) + counted('Arial') + f32(0.25) + b'\0' + f32(30)
    tail += b'x' + f32(0, 2, 0) + b'\0' + counted('W3D')
    tail += b'}' + b'\0' + f32(10, -10, 10, 0, 0, 0, 0, 0, 1, 1, 1) + b'\0'
    return head + b'Z' + zlib.compress(tail, 9)

MANIFEST_3D = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<dwf:Manifest xmlns:dwf="DWF-Manifest:6.0" version="6.0"><dwf:Sections>'
               '<dwf:Section type="ePlot" name="sheet" title="Underlay_R2013-Model">'
               '<dwf:Toc><dwf:Resource role="2d streaming graphics" mime="application/x-w2d" '
               'href="sheet/graphics.w2d"/></dwf:Toc></dwf:Section>'
               '<dwf:Section type="ePlot" name="model" title="Model3D">'
               '<dwf:Toc><dwf:Resource role="graphics" mime="application/x-w3d" '
               'href="model/graphics.w3d"/></dwf:Toc></dwf:Section>'
               '</dwf:Sections></dwf:Manifest>')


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
    model = w3d_stream()
    with open(os.path.join(HERE, 'model.w3d'), 'wb') as f:
        f.write(model)
    with open(os.path.join(HERE, 'model3d.dwf'), 'wb') as f:
        f.write(b'(DWF V06.00)')
        with zipfile.ZipFile(f, 'w', zipfile.ZIP_DEFLATED) as z:
            for name, data in (('manifest.xml', MANIFEST_3D.encode()), ('sheet/graphics.w2d', stream),
                               ('model/graphics.w3d', model)):
                info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, data)


if __name__ == '__main__':
    main()
