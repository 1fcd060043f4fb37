#!/usr/bin/python3
"""Loads DWG files with our reader and with the peer's dwgread (../shared/tools/peers) in the same
run, best of RUNS, each load in a fresh process: ours timed inside the process around the load
alone (read, passes, extents; bench_dwg_load --probe) and as the whole process, the peer's as its
whole process (it reads and prints nothing). Peak resident memory of each process beside.

    bench/peers/compare_dwg_load.py BUILD_DIR [RUNS] [FILE ...]

Without files it takes bench_dwg_load's inputs (the generated drawing at 30k and 300k entities as
DWG R2000, made first when missing, and five corpus files). Every row gives the machine's load
average when it was taken.
"""
import os
import re
import subprocess
import sys
import time
from pathlib import Path


def run(cmd):
    """Wall seconds and peak resident MiB of one process."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_maxrss / 1024.0, out, p.returncode


def ours(build, path, runs):
    best = (float('inf'), float('inf'), 0.0)
    for _ in range(runs):
        wall, peak, out, code = run([str(build / 'bench_dwg_load'), '--probe', str(path)])
        if code != 0:
            raise RuntimeError('our load failed on %s' % path)
        load = float(re.search(r'^load ([0-9.]+) s', out, re.M).group(1))
        best = min(best, (load, wall, peak))
    return best


def peer(tool, path, runs):
    best = (float('inf'), 0.0)
    for _ in range(runs):
        wall, peak, _, _ = run([str(tool), str(path)])
        best = min(best, (wall, peak))
    return best


def main():
    build = Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    files = [Path(f) for f in sys.argv[3:]]
    if not files:
        out = subprocess.run([str(build / 'bench_dwg_load'), '--inputs'], check=True,
                             capture_output=True, text=True).stdout
        files = [Path(line.split(' ', 1)[1]) for line in out.splitlines() if ' ' in line]
    tool = Path(__file__).resolve().parents[2].parent / 'shared' / 'tools' / 'peers' / 'dwgread'
    if not tool.is_file():
        tool = Path(__file__).resolve().parents[3].parent / 'shared' / 'tools' / 'peers' / 'dwgread'
    print('%-26s %9s %9s %9s %9s %9s %9s %6s' % ('file', 'our load', 'our proc', 'our MiB',
                                                 'peer', 'peer MiB', 'ours/peer', 'load'))
    for path in files:
        if not path.is_file():
            print('%s: missing' % path)
            continue
        load, wall, peak = ours(build, path, runs)
        pwall, ppeak = peer(tool, path, runs)
        print('%-26s %9.3f %9.3f %9.1f %9.3f %9.1f %9.2f %6.1f' % (
            path.name, load, wall, peak, pwall, ppeak, load / pwall, os.getloadavg()[0]))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
