#!/usr/bin/env python3
"""Writes a DXF whose blocks nest N deep: block L0 holds ten lines, block Lk (k = 1..N) ten
inserts of L(k-1) at x = 0..9, and the model space inserts LN once: 10^(N+1) lines in all.

    make_nested_blocks.py N OUT.dxf
"""
import sys


def pairs(*items):
    return "".join(f"{code}\n{value}\n" for code, value in items)


def block(name, body):
    return (pairs((0, "BLOCK"), (8, "0"), (2, name), (70, 0), (10, 0), (20, 0), (30, 0), (3, name))
            + body + pairs((0, "ENDBLK"), (8, "0")))


def insert(name, x):
    return pairs((0, "INSERT"), (8, "0"), (2, name), (10, x), (20, 0), (30, 0))


def main():
    depth, out = int(sys.argv[1]), sys.argv[2]
    lines = "".join(pairs((0, "LINE"), (8, "0"), (10, 0), (20, i / 10), (30, 0), (11, 1),
                          (21, i / 10 + 0.05), (31, 0)) for i in range(10))
    blocks = block("L0", lines)
    for k in range(1, depth + 1):
        blocks += block(f"L{k}", "".join(insert(f"L{k - 1}", x) for x in range(10)))
    text = (pairs((0, "SECTION"), (2, "BLOCKS")) + blocks + pairs((0, "ENDSEC"))
            + pairs((0, "SECTION"), (2, "ENTITIES")) + insert(f"L{depth}", 0)
            + pairs((0, "ENDSEC"), (0, "EOF")))
    with open(out, "w", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
