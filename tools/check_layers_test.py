#!/usr/bin/env python3
"""Tests check_layers.py on temporary trees: a clean tree passes, each planted fault fails."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

CLEAN = {
    "src/platform/Dc.cpp": '#include "platform/Dc.h"\n#include <cairo.h>\n#include <unistd.h>\n',
    "src/platform/Dc.h": "#include <vector>\n",
    "src/foundation/Geo.h": '#include "platform/Dc.h"\n#include <cmath>\n',
    "src/model/Line.cpp": '#include "foundation/Geo.h"\n#include "model/Line.h"\n#include "Local.h"\n',
    "src/readers/cad/dxf/Reader.cpp": '#include "model/Line.h"\n#include "render/View.h"\n',
    "src/readers/cad/common/Shared.h": '#include "model/Line.h"\n',
    "src/readers/cad/dwg/Dwg.cpp": '#include "readers/cad/common/Shared.h"\n#include "readers/cad/dwg/Dwg.h"\n'
    '#include "formats/dwg/Bits.h"\n',
    "src/formats/dwg/Bits.cpp": '#include "formats/dwg/Bits.h"\n#include "model/Line.h"\n#include <vector>\n',
    "tests/formats/dwg/BitsTest.cpp": '#include <gtest/gtest.h>\n#include "formats/dwg/Bits.h"\n',
    "src/readers/cad/Start.cpp": '#include "readers/cad/dxf/Reader.h"\n#include "readers/plot/Plot.h"\n',
    "src/readers/plot/hpgl/Hpgl.cpp": '#include "readers/plot/Decompress.h"\n#include "render/View.h"\n',
    "src/export/Svg.cpp": '#include "export/Export.h"\n#include "render/View.h"\n',
    "src/writers/Dxf.cpp": '#include "export/Export.h"\n#include "writers/Direct.h"\n',
    "src/writers/Dwg.cpp": '#include "formats/dwg/Bits.h"\n#include "export/Export.h"\n',
    "src/app/Main.cpp": '#include "readers/cad/dxf/Reader.h"\n#include "writers/Dxf.h"\n#include <QWidget>\n',
    "tests/writers/DxfTest.cpp": '#include "writers/Dxf.h"\n#include "readers/cad/dxf/Reader.h"\n',
    "tests/model/LineTest.cpp": '#include <gtest/gtest.h>\n#include <unistd.h>\n#include "model/Line.h"\n',
    "tests/app/MainTest.cpp": '#include <QTest>\n',
    "bench/Load.cpp": '#include <benchmark/benchmark.h>\n#include "app/Main.h"\n',
    "bench/View.cpp": '#include <QWheelEvent>\n#include "app/Main.h"\n',
    "bench/Memory.h": "#include <sys/resource.h>\n",
    "bench/peers/Peer.cpp": "#include <dxflib/dl_dxf.h>\n",
}

# (file, text, what the message names)
FAULTS = [
    ("src/foundation/Up.cpp", '#include "model/Line.h"\n', "higher layer"),
    ("src/model/Up.cpp", '#include "readers/cad/dxf/Reader.h"\n', "higher layer"),
    ("src/render/Up.cpp", '#include "app/Main.h"\n', "higher layer"),
    ("src/model/Cairo.cpp", "#include <cairo.h>\n", "third-party"),
    ("src/foundation/Zip.cpp", "#include  <zlib.h>\n", "third-party"),
    ("src/fonts/Posix.cpp", "#include <unistd.h>\n", "system"),
    ("src/model/Qt.cpp", "#include <QString>\n", "Qt"),
    ("src/platform/Qt.cpp", "#include <QImage>\n", "Qt"),
    ("tests/platform/CairoTest.cpp", "#include <cairo.h>\n", "third-party"),
    ("tests/model/QtTest.cpp", "#include <QTest>\n", "Qt"),
    ("bench/Zip.cpp", "#include <zlib.h>\n", "third-party"),
    ("src/other/Stray.cpp", "#include <vector>\n", "layer folder"),
    # the rooms of the format layer
    ("src/readers/cad/dxf/Dwg.cpp", '#include "readers/cad/dwg/Dwg.h"\n', "another room"),
    ("src/readers/cad/dwg/Dxf.cpp", '#include "readers/cad/dxf/Reader.h"\n', "another room"),
    ("src/readers/cad/common/Up.cpp", '#include "readers/cad/dxf/Reader.h"\n', "another room"),
    ("src/readers/plot/Dxf.cpp", '#include "readers/cad/dxf/Reader.h"\n', "another room"),
    ("src/readers/svg_dwf_stl/Plot.cpp", '#include "readers/plot/Plot.h"\n', "another room"),
    ("src/readers/cad/dxf/Out.cpp", '#include "export/Export.h"\n', "another room"),
    ("src/export/Dxf.cpp", '#include "readers/cad/dxf/Reader.h"\n', "another room"),
    ("src/export/Writer.cpp", '#include "writers/Dxf.h"\n', "another room"),
    ("src/writers/Dwg.cpp", '#include "readers/cad/dwg/Dwg.h"\n', "another room"),
    ("src/writers/Common.cpp", '#include "readers/cad/common/Shared.h"\n', "another room"),
    # what the DWG reader and the writers share
    ("src/formats/dwg/Reader.cpp", '#include "readers/cad/dwg/Dwg.h"\n', "higher layer"),
    ("src/formats/dwg/Writer.cpp", '#include "writers/Dxf.h"\n', "higher layer"),
    ("src/formats/dwg/Export.cpp", '#include "export/Export.h"\n', "higher layer"),
    ("src/formats/dwg/App.cpp", '#include "app/Main.h"\n', "higher layer"),
    ("src/model/Dwg.cpp", '#include "formats/dwg/Bits.h"\n', "higher layer"),
    ("src/readers/cad/dxf/Dwg2.cpp", '#include "formats/dwg/Bits.h"\n', "another room"),
    ("src/export/Dwg.cpp", '#include "formats/dwg/Bits.h"\n', "another room"),
    ("tests/formats/dwg/UpTest.cpp", '#include "writers/Dxf.h"\n', "higher layer"),
    ("src/readers/cad/dxf/Start.cpp", '#include "readers/cad/Start.h"\n', "start-up"),
    ("src/readers/cad/Export.cpp", '#include "export/Export.h"\n', "starts readers only"),
]


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def run(root):
    p = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, CLEAN)
        code, out = run(root)
        if code != 0:
            print(f"clean tree refused:\n{out}")
            failures += 1
    for rel, text, word in FAULTS:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, CLEAN)
            make_tree(root, {rel: text})
            code, out = run(root)
            if code == 0 or rel not in out or word not in out:
                print(f"planted fault not reported: {rel} ({word}):\n{out}")
                failures += 1
    print(f"check_layers_test: {len(FAULTS) + 1 - failures} of {len(FAULTS) + 1} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
