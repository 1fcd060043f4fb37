#!/usr/bin/env python3
"""Writes the plot fixtures of this folder: one small plot stored plain, gzip-compressed, in a
zip archive behind a folder entry, and as UTF-16 with and without a byte-order mark; a job with
a PJL header, labels and PCL raster rows in every compression method (the fuzzer's seeds). Run
it from this folder; the files it writes are committed."""
import gzip
import io
import zipfile

PLOT = (b"IN;SP1;PA0,0;PD400,0,400,400;PU;SP2;PA800,0;CI200;"
        b"PM0;PA1200,0;PD1600,0,1600,400;PM2;FP;EP;LT2;PA0,800;PD1600,800;PG;")


ESC = b"\x1b"


def raster(method, rows, setup=b""):
    """A raster of rows already compressed in the method, at the pen."""
    out = ESC + b"%1A" + setup + ESC + b"*r1A" + ESC + b"*b%dM" % method
    for r in rows:
        out += ESC + b"*b%dW" % len(r) + r
    return out + ESC + b"*rB" + ESC + b"%1B"


def job():
    pjl = (ESC + b"%-12345X@PJL JOB\r\n@PJL SET PAPERWIDTH=8400\r\n@PJL SET PAPERLENGTH=5950\r\n"
           b"@PJL SET RESOLUTION=300\r\n@PJL SET ORIENTATION=LANDSCAPE\r\n"
           b"@PJL SET TOPMARGIN=100\r\n@PJL ENTER LANGUAGE=HPGL2\r\n")
    body = (b"BP;IN;SP1;PA400,400;SI0.3,0.4;LBLabel\x03DT*;LBMore\r\nlines*"
            b"SR2,3;DI1,1;LO5;SL0.3;LBTurned*CP;CP2,1;DI;LO1;SL;"
            b"PA400,2000;" + raster(0, [b"\xf0\x0f", b"\x0f\xf0"]) +
            b"PA1200,2000;" + raster(1, [b"\x03\xaa\x01\x55"]) +
            b"PA2000,2000;" + raster(2, [b"\xfe\x81\x01\x18\x24"]) +
            b"PA2800,2000;" + raster(3, [b"\x00\xff", b"\x20\x11\x22"]) +
            b"PA3600,2000;" + raster(9, [b"\x01\x12\x34", b"\xa0\x77"]) +
            b"PA400,2800;" + raster(4, [b"\x00\x00\x00\x0c\x12\x34\x56\x78"]) +
            b"PA1200,2800;" + raster(5, [b"\x00\x00\x02\xab\xcd\x04\x00\x01\x05\x00\x02"]) +
            b"PA2000,2800;" + raster(10, [b"\x00\x09\x1a\x2b\xe1", b"\x08\x87\xe1"],
                                     ESC + b"*v6W\x00\x03\x00\x08\x08\x08") +
            b"PA2800,2800;" + ESC + b"%1A" + ESC + b"*r3U" + ESC + b"*p0P" + ESC + b"*r1A" +
            ESC + b"*b1V\x80" + ESC + b"*b1V\x40" + ESC + b"*b1W\xc0" + ESC + b"*rC" +
            ESC + b"*p1P" + ESC + b"%1B" + b"PG;")
    return pjl + body + ESC + b"%-12345X@PJL EOJ\r\n"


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
    with open("job_pjl_pcl.plt", "wb") as f:
        f.write(job())


if __name__ == "__main__":
    main()
