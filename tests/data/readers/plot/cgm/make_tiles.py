#!/usr/bin/python3
"""Writes the tile fixtures of the CGM tests with Pillow (python3-pil): a CCITT Group 4 strip cut
out of a TIFF, a baseline JPEG and a PNG, each beside the pixels of its source picture.

Run from this folder: ./make_tiles.py
  tile_g4.bin   the T.6 data of a 37 x 21 bitonal picture (one TIFF strip)
  tile_g4.txt   its rows, "1" where the coding's colour is black, "0" where it is white
  tile.jpg      a 16 x 12 colour picture as baseline JPEG
  tile.png      a 9 x 7 colour picture as PNG
  tile_rgb.txt  per picture "NAME W H" then its rows of "RRGGBB" pixels (the source of tile.jpg
                and tile.png)"""
import io

from PIL import Image, ImageDraw


def bitonal():
    im = Image.new("1", (37, 21), 1)
    d = ImageDraw.Draw(im)
    d.rectangle((3, 2, 14, 9), fill=0)
    d.ellipse((17, 3, 33, 18), outline=0)
    d.line((0, 20, 36, 12), fill=0)
    d.line((5, 12, 5, 19), fill=0)
    for x in range(20, 37, 3):
        im.putpixel((x, 0), 0)
    return im


def colour(w, h, smooth):
    """Every pixel its own colour; the JPEG's source changes smoothly, as photographs do."""
    im = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            if smooth:
                im.putpixel((x, y), (40 + x * 10, 60 + y * 12, 200 - (x + y) * 4))
            else:
                im.putpixel((x, y), ((x * 37) % 256, (y * 53) % 256, ((x + y) * 29) % 256))
    return im


def main():
    im = bitonal()
    buf = io.BytesIO()
    im.save(buf, "TIFF", compression="group4")
    tif = Image.open(io.BytesIO(buf.getvalue()))
    offsets, counts = tif.tag_v2[273], tif.tag_v2[279]
    assert len(offsets) == 1, "one strip"
    white_is_zero = tif.tag_v2.get(262, 0) == 0
    data = buf.getvalue()[offsets[0]:offsets[0] + counts[0]]
    open("tile_g4.bin", "wb").write(data)
    with open("tile_g4.txt", "w") as f:
        for y in range(im.height):
            row = ""
            for x in range(im.width):
                white_pixel = im.getpixel((x, y)) != 0
                # The coding's white is the picture's white when white is zero.
                coded_white = white_pixel if white_is_zero else not white_pixel
                row += "0" if coded_white else "1"
            f.write(row + "\n")
    jpg, png = colour(16, 12, True), colour(9, 7, False)
    jpg.save("tile.jpg", "JPEG", quality=95)
    png.save("tile.png", "PNG")
    with open("tile_rgb.txt", "w") as f:
        for name, pic in (("tile.jpg", jpg), ("tile.png", png)):
            f.write("%s %d %d\n" % (name, pic.width, pic.height))
            for y in range(pic.height):
                f.write(" ".join("%02X%02X%02X" % pic.getpixel((x, y)) for x in range(pic.width)) + "\n")


if __name__ == "__main__":
    main()
