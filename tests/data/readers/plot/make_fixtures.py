#!/usr/bin/env python3
"""Writes the plot fixtures of this folder: one small plot stored plain, gzip-compressed, in a
zip archive behind a folder entry, and as UTF-16 with and without a byte-order mark. Run it
from this folder; the files it writes are committed."""
import gzip
import io
import zipfile

PLOT = (b"IN;SP1;PA0,0;PD400,0,400,400;PU;SP2;PA800,0;CI200;"
        b"PM0;PA1200,0;PD1600,0,1600,400;PM2;FP;EP;LT2;PA0,800;PD1600,800;PG;")


def main():
    with open("plot.plt", "wb") as f:
        f.write(PLOT)
    buf = io.BytesIO()
    with gzip.GzipFile(filename="plot.plt", mode="wb", fileobj=buf, mtime=0) as g:
        g.write(PLOT)
    with open("plot.plt.gz", "wb") as f:
        f.write(buf.getvalue())
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("drawings/", date_time=(2020, 1, 1, 0, 0, 0))
        info.external_attr = 0x10
        z.writestr(info, b"")
        info = zipfile.ZipInfo("drawings/plot.hpgl", date_time=(2020, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, PLOT)
    with open("plot.zip", "wb") as f:
        f.write(buf.getvalue())
    with open("plot_utf16.plt", "wb") as f:
        f.write(PLOT.decode("ascii").encode("utf-16-le"))
    with open("plot_utf16_bom.plt", "wb") as f:
        f.write(b"\xff\xfe" + PLOT.decode("ascii").encode("utf-16-le"))


if __name__ == "__main__":
    main()
