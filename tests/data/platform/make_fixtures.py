#!/usr/bin/env python3
"""Writes the small picture fixtures of the platform tests. The pixels follow the formulas that
the tests repeat; cjpeg (libjpeg-turbo-progs) makes the JPEG files."""
import os, struct, subprocess, zlib

W, H = 5, 3
def rgb(x, y): return ((x * 60) & 255, (y * 100) & 255, (x * y * 30 + 40) & 255)
def alpha(x, y): return (0, 128, 255)[(x + y) % 3]
PAL = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
def index(x, y): return (x + 2 * y) % 4

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

def png(name, ctype, depth, rows, extra=b""):
    raw = b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, ctype, 0, 0, 0))
    data += extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(name, "wb").write(data)

png("rgba.png", 6, 8, [bytes(v for x in range(W) for v in rgb(x, y) + (alpha(x, y),)) for y in range(H)])
png("rgb_trns.png", 2, 8, [bytes(v for x in range(W) for v in rgb(x, y)) for y in range(H)],
    chunk(b"tRNS", struct.pack(">HHH", *rgb(1, 1))))
def pack2(vals):  # 2-bit samples, most significant first
    vals = list(vals)
    vals += [0] * (-len(vals) % 4)
    return bytes((vals[i] << 6) | (vals[i + 1] << 4) | (vals[i + 2] << 2) | vals[i + 3] for i in range(0, len(vals), 4))
png("palette2.png", 3, 2, [pack2(index(x, y) for x in range(W)) for y in range(H)],
    chunk(b"PLTE", bytes(v for c in PAL for v in c)))
png("grey16.png", 0, 16, [b"".join(struct.pack(">H", (x * 13000 + y * 7000) & 0xFFFF) for x in range(W)) for y in range(H)])

def bmp(name, bits, rows_bottom_up, palette=b"", compression=0, height=H, masks=b"", header=40):
    info = struct.pack("<IiiHHIIiiII", header, W, height, 1, bits, compression, 0, 0, 0, len(palette) // 4, 0)
    info += masks
    body = info + palette
    bits_data = b"".join(rows_bottom_up) if isinstance(rows_bottom_up, list) else rows_bottom_up
    off = 14 + len(body)
    open(name, "wb").write(b"BM" + struct.pack("<IHHI", off + len(bits_data), 0, 0, off) + body + bits_data)

def pad(b): return b + b"\0" * (-len(b) % 4)
pal4 = b"".join(bytes((c[2], c[1], c[0], 0)) for c in PAL)
bmp("index8.bmp", 8, [pad(bytes(index(x, y) for x in range(W))) for y in reversed(range(H))], pal4 + b"\0" * 0)
# same picture written top-down
bmp("index8_topdown.bmp", 8, [pad(bytes(index(x, y) for x in range(W))) for y in range(H)], pal4, height=-H)
bmp("index4.bmp", 4, [pad(bytes(((index(x, y) << 4) | (index(x + 1, y) if x + 1 < W else 0)) for x in range(0, W, 2))) for y in reversed(range(H))], pal4)
bmp("rgb24.bmp", 24, [pad(bytes(v for x in range(W) for v in reversed(rgb(x, y)))) for y in reversed(range(H))])
def w565(c): return struct.pack("<H", ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3))
bmp("rgb565.bmp", 16, [pad(b"".join(w565(rgb(x, y)) for x in range(W))) for y in reversed(range(H))],
    compression=3, masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
# run-length coded: per row two runs of one pixel, then three absolute pixels
rle = b""
for y in reversed(range(H)):
    rle += bytes((1, index(0, y), 1, index(1, y)))
    rle += bytes((0, 3, index(2, y), index(3, y), index(4, y), 0))
    rle += b"\0\0"
rle += b"\0\1"
bmp("rle8.bmp", 8, rle, pal4, compression=1)

def ppm(name, magic, channels, pix):
    open(name, "wb").write(b"%s\n16 16\n255\n" % magic + bytes(v for y in range(16) for x in range(16) for v in pix(x, y)[:channels]))
QUAD = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
ppm("/tmp/colour.ppm", b"P6", 3, lambda x, y: QUAD[(x >= 8) + 2 * (y >= 8)])
ppm("/tmp/grey.pgm", b"P5", 1, lambda x, y: ((40, 200)[(x >= 8) ^ (y >= 8)],))
subprocess.run(["cjpeg", "-quality", "95", "-sample", "1x1", "-outfile", "colour.jpg", "/tmp/colour.ppm"], check=True)
subprocess.run(["cjpeg", "-quality", "95", "-outfile", "grey.jpg", "/tmp/grey.pgm"], check=True)
