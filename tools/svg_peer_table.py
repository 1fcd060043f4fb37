#!/usr/bin/env python3
"""Scores the SVG render test's pictures against both peers, folder by folder.

  python3 tools/svg_peer_table.py [--ours build/test-output/svg_render] [--corpus DIR]
                                  [--tolerance 1] [--min-iou 0.9] [--list]

The corpus PNG beside each SVG is the first peer's picture. The second peer (rsvg-convert) renders
each SVG here at the size of that PNG on white. Our picture (written by SVGCorpus.EveryFileLoadsAndDraws,
the file's corpus path with "/" as "_") is compared with ink_iou.py at the tolerance with the first
peer, and with the second wherever the two peers agree (their mutual IoU is at least --min-iou).
Prints one row per folder: files drawn, share at --min-iou against each peer; with --list, the
files below it.
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_CORPUS = os.path.normpath(os.path.join(REPO, "..", "..", "shared", "corpus", "svg"))
if not os.path.isdir(DEFAULT_CORPUS):
    DEFAULT_CORPUS = "/work/shared/corpus/svg"
sys.path.insert(0, os.path.join(os.path.dirname(DEFAULT_CORPUS), "..", "tools"))
sys.path.insert(0, "/work/shared/tools")
import ink_iou  # noqa: E402

WHITE = (255, 255, 255)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def score(a, b, tol):
    wa, ha, ra = ink_iou.ink_rows(a, WHITE, 40)
    wb, hb, rb = ink_iou.ink_rows(b, WHITE, 40)
    if (wa, ha) != (wb, hb):
        return None
    return ink_iou.compare(ra, rb, wa, tol)["iou"]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ours", default=os.path.join(REPO, "build", "test-output", "svg_render"))
    ap.add_argument("--corpus", default=DEFAULT_CORPUS)
    ap.add_argument("--tolerance", type=int, default=1)
    ap.add_argument("--min-iou", type=float, default=0.9)
    ap.add_argument("--list", action="store_true", help="list the files below the threshold")
    args = ap.parse_args(argv)

    rows = {}  # folder: [drawn, good vs peer 1, peers agree, good vs peer 2]
    below = []
    with tempfile.TemporaryDirectory() as tmp:
        for root, _, files in sorted(os.walk(args.corpus)):
            for name in sorted(files):
                if not name.endswith(".svg"):
                    continue
                svg = os.path.join(root, name)
                ref = svg[:-4] + ".png"
                rel = os.path.relpath(svg, args.corpus)
                ours = os.path.join(args.ours, rel.replace(os.sep, "_") + ".png")
                if not (os.path.exists(ref) and os.path.exists(ours)):
                    continue
                folder = os.path.dirname(rel)
                row = rows.setdefault(folder, [0, 0, 0, 0])
                row[0] += 1
                s1 = score(ours, ref, args.tolerance)
                ok1 = s1 is not None and s1 >= args.min_iou
                row[1] += ok1
                w, h = png_size(ref)
                peer2 = os.path.join(tmp, "peer2.png")
                done = subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-b", "white",
                                       "-o", peer2, svg], capture_output=True).returncode == 0
                agree = done and (score(peer2, ref, args.tolerance) or 0) >= args.min_iou
                s2 = score(ours, peer2, args.tolerance) if agree else None
                if agree:
                    row[2] += 1
                    row[3] += s2 is not None and s2 >= args.min_iou
                if not ok1 or (agree and (s2 or 0) < args.min_iou):
                    below.append((rel, s1, s2))

    print(f"{'folder':32} {'files':>5} {'peer1 >= ' + str(args.min_iou):>14} "
          f"{'peers agree':>11} {'peer2 >= ' + str(args.min_iou):>14}")
    total = [0, 0, 0, 0]
    for folder, r in sorted(rows.items()):
        total = [t + v for t, v in zip(total, r)]
        print(f"{folder:32} {r[0]:5} {r[1]:9}/{r[0]:<4} {r[2]:11} {r[3]:9}/{r[2]:<4}")
    print(f"{'all':32} {total[0]:5} {total[1]:9}/{total[0]:<4} {total[2]:11} "
          f"{total[3]:9}/{total[2]:<4}")
    if args.list:
        for rel, s1, s2 in below:
            f = lambda v: "-" if v is None else f"{v:.3f}"
            print(f"below: {rel}  peer1 {f(s1)}  peer2 {f(s2)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
