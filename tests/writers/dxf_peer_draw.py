#!/usr/bin/python3
"""Draws the model space of DXF files with python3-ezdxf's drawing add-on (matplotlib, Agg) in a
given frame, as the corpus reference pictures were drawn: white background, colour 7 black, lines
one pixel, the JSON frame's box on a picture of its width and height.

Usage: dxf_peer_draw.py FRAME.json OUT.png FILE.dxf [FRAME.json OUT.png FILE.dxf ...]
One JSON line per picture: {"file": FILE, "png": OUT, "error": message or null}."""
import json
import os
import logging
import sys

import ezdxf
import matplotlib

matplotlib.use("Agg")
logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf import recover  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402


def emit(result):
    """One JSON line in one write, so that the lines of processes side by side never mix."""
    os.write(1, (json.dumps(result) + "\n").encode())


def draw(frame_path, out, path):
    with open(frame_path, encoding="utf-8") as f:
        frame = json.load(f)
    try:
        doc = ezdxf.readfile(path)
    except Exception:
        doc, _ = recover.readfile(path)
    xmin, ymin, xmax, ymax = frame["box"]
    width, height = frame["width"], frame["height"]
    dpi = 100
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    msp = doc.modelspace()
    ctx = RenderContext(doc)
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    backend = MatplotlibBackend(ax, adjust_figure=False)
    Frontend(ctx, backend).draw_layout(msp, finalize=False, layout_properties=props)
    backend.finalize()
    ax.set_xlim(xmin, xmax)
    ax.set_ylim(ymin, ymax)
    ax.set_aspect("auto")
    fig.savefig(out, dpi=dpi, facecolor="#ffffff")
    plt.close(fig)


def main():
    args = sys.argv[1:]
    for i in range(0, len(args) - 2, 3):
        frame, out, path = args[i:i + 3]
        error = None
        try:
            draw(frame, out, path)
        except Exception as e:  # one broken file does not stop the others
            error = f"{type(e).__name__}: {e}"[:300]
        emit({"file": path, "png": out, "error": error})


if __name__ == "__main__":
    main()
