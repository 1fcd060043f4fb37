#!/usr/bin/env python3
"""Prints the floor table of the SVG corpus test from the scores of its last run.

  python3 tools/svg_corpus_floors.py [build/test-output/svg_render/iou.txt] [--margin 0.02]
      > tests/readers/svg_dwf_stl/SVGCorpusFloors.h

SVGCorpus.EveryFileLoadsAndDraws writes one "score path" line per drawn file to iou.txt; each
file's floor is its score less the margin (never below 0), rounded down to 0.01. Run the test
(build/test_readers_svg_dwf_stl --gtest_filter=SVGCorpus.EveryFileLoadsAndDraws) after a change
that draws corpus files better, then this, so that the better pictures are held.
"""
import argparse
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

parser = argparse.ArgumentParser()
parser.add_argument("scores", nargs="?",
                    default=os.path.join(HERE, "..", "build", "test-output", "svg_render", "iou.txt"))
parser.add_argument("--margin", type=float, default=0.02)
args = parser.parse_args()

rows = []
with open(args.scores) as f:
    for line in f:
        parts = line.split(" ", 1)
        try:
            score = float(parts[0])
        except ValueError:
            continue  # the summary lines
        if len(parts) == 2:
            rows.append((parts[1].strip(), max(0.0, math.floor((score - args.margin) * 100) / 100)))
rows.sort()

print("#pragma once")
print("// The least IoU of each corpus SVG against the peer's picture: its measured score less "
      f"{args.margin:g}.")
print("// Made by tools/svg_corpus_floors.py from the scores of SVGCorpus.EveryFileLoadsAndDraws;")
print("// run it again when a change draws files better.")
print()
print("struct TSvgCorpusFloor {")
print("  const char* Name; // the path under the corpus folder svg/")
print("  double Floor;")
print("};")
print()
print("inline constexpr TSvgCorpusFloor SvgCorpusFloors[] = {")
for name, floor in rows:
    print(f'    {{"{name}", {floor:.2f}}},')
print("};")
