#!/usr/bin/env python3
"""Writes the small hand-made seeds of the fuzz entries that have no real files to start from:
a metafile with one record of each kind the player knows, region data, a TrueType name table,
an INI file and number texts. Run from anywhere; the files land beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(entry, name, data):
    os.makedirs(os.path.join(HERE, entry), exist_ok=True)
    with open(os.path.join(HERE, entry, name), "wb") as f:
        f.write(data)


def record(kind, body):
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf():
    recs = [
        record(37, struct.pack("<I", 0x80000000 | 4)),  # select a stock brush
        record(38, struct.pack("<IIiiI", 1, 0, 3, 0, 0x0000FF)),  # pen 1
        record(37, struct.pack("<I", 1)),
        record(39, struct.pack("<IIII", 2, 2, 0x00FF00, 3)),  # hatched brush 2
        record(37, struct.pack("<I", 2)),
        record(17, struct.pack("<I", 8)),  # anisotropic mapping
        record(9, struct.pack("<ii", 100, 100)),
        record(11, struct.pack("<ii", 200, 200)),
        record(20, struct.pack("<I", 7)),  # xor
        record(43, struct.pack("<iiii", 5, 5, 60, 40)),
        record(42, struct.pack("<iiii", 10, 10, 90, 70)),
        record(45, struct.pack("<iiiiiiii", 0, 0, 80, 80, 80, 40, 40, 0)),
        record(27, struct.pack("<ii", 1, 1)),
        record(54, struct.pack("<ii", 90, 5)),
        record(87, struct.pack("<iiiiI", 0, 0, 99, 99, 3) + struct.pack("<6h", 1, 1, 50, 80, 99, 1)),
        record(91, struct.pack("<iiiiII", 0, 0, 99, 99, 2, 6) + struct.pack("<II", 3, 3)
               + struct.pack("<12h", 1, 1, 9, 1, 9, 9, 20, 20, 30, 20, 30, 30)),
        record(59, b""), record(27, struct.pack("<ii", 3, 3)), record(54, struct.pack("<ii", 50, 3)),
        record(61, b""), record(60, b""), record(62, struct.pack("<iiii", 0, 0, 99, 99)),
        record(22, struct.pack("<I", 1)),  # text updates the current position
        record(84, struct.pack("<iiiiIff", 0, 0, 99, 99, 1, 1, 1) + struct.pack("<iiIIIiiiiI", 5, 50, 2, 76, 0, 0, 0, 0, 0, 0) + "Hi".encode("utf-16le")),
    ]
    # A 2 x 2 24-bit image stretched over a box.
    bmi = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0)
    bits = bytes([255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0])
    dib = struct.pack("<iiii", 0, 0, 99, 99) + struct.pack("<iiiiii", 10, 10, 0, 0, 2, 2) \
        + struct.pack("<IIIIII", 80, 40, 120, 16, 0, 0xCC0020) + struct.pack("<ii", 30, 30)
    recs.append(record(81, dib + bmi + bits))
    recs.append(record(14, struct.pack("<III", 0, 16, 20)))
    body = b"".join(recs)
    header = struct.pack("<iiii", 0, 0, 99, 99) + struct.pack("<iiii", 0, 0, 2646, 2646) \
        + struct.pack("<IIIIHH", 0x464D4520, 0x10000, 0, len(recs) + 1, 4, 0) \
        + struct.pack("<IIII", 0, 0, 0, 0) + struct.pack("<iiii", 1920, 1440, 508, 381)
    hdr = record(1, header)
    data = bytearray(hdr + body)
    struct.pack_into("<I", data, 48, len(data))
    return bytes(data)


def region():
    path = struct.pack("<BBBI", 0, 2, 0, 4)
    for x, y, t in ((0, 0, 0), (10, 0, 1), (10, 10, 1), (0, 10, 0x81)):
        path += struct.pack("<ffB", x, y, t)
    curve = struct.pack("<BBBI", 1, 2, 1, 4)
    for x, y, t in ((0, 0, 0), (5, 20, 3), (15, -10, 3), (20, 0, 0x83)):
        curve += struct.pack("<ffB", x, y, t)
    sub = struct.pack("<BB", 2, 3) + struct.pack("<I", 1) + struct.pack("<BB", 0, 1)
    return b"KVRG" + struct.pack("<II", 1, 3) + path + curve + sub


def ttf_name():
    name = "Seed Sans Regular".encode("utf-16-be")
    table = struct.pack(">HHH", 0, 2, 6 + 12 * 2)
    table += struct.pack(">HHHHHH", 3, 1, 0x409, 4, len(name), 0)
    table += struct.pack(">HHHHHH", 1, 0, 0, 4, 4, len(name))
    table += name + b"Seed"
    directory = struct.pack(">IHHHH", 0x00010000, 1, 16, 0, 0)
    directory += b"name" + struct.pack(">III", 0, 12 + 16, len(table))
    return directory + table


put("fuzz_emf", "records.emf", emf())
put("fuzz_region", "steps.bin", region())
put("fuzz_ttf_name", "name.ttf", ttf_name())
put("fuzz_ini", "viewer.ini",
    b"; options\r\n[View]\r\nZoom=150\r\nGrid = yes\r\nColor=$FF00FF\r\n\r\n[Export]\r\nDPI=0x60\r\nName=plot\r\n")
put("fuzz_number_text", "numbers.txt", b"-1.25E+3")
put("fuzz_number_text", "escapes.txt", b"\\U+0410\\U+D83D\\U+DE00 \\M+1889F x")
