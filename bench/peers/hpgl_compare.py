#!/usr/bin/python3
"""Loads the generated HPGL/2 plots (and the largest corpus plot) with our reader and converts
them with hp2xx, each timed by a monotonic clock, best of RUNS: our load benchmark (real time)
and hp2xx writing HPGL to /dev/null (its parse and vector output, the least work it does).

    bench/peers/hpgl_compare.py BUILD_DIR [RUNS]

BUILD_DIR holds bench_hpgl_load (a Release build with KV_BUILD_BENCH=ON); the generated files are
in BUILD_DIR/bench-data, written by the benchmark on its first run.
"""
import json
import subprocess
import sys
import time
from pathlib import Path


def ours(build, runs):
    out = subprocess.run([str(Path(build).resolve() / 'bench_hpgl_load'),
                          '--benchmark_format=json', '--benchmark_repetitions=%d' % runs],
                         check=True, capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(out)['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        name = b['name'].split('/')[2]
        best[name] = min(best.get(name, float('inf')), b['real_time'] / 1000.0)
    return best


def hp2xx(path, runs):
    best = float('inf')
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(['hp2xx', '-q', '-m', 'hpgl', '-f', '/dev/null', str(path)],
                       check=False, capture_output=True)
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    times = ours(build, runs)
    data = Path(build) / 'bench-data'
    files = {'text_1M': data / 'hpgl_text_1M.plt', 'pe_1M': data / 'hpgl_pe_1M.plt'}
    root = Path(__file__).resolve().parents[2]
    corpus = next((c for c in (root.parent / 'shared' / 'corpus', root.parent.parent / 'shared' / 'corpus')
                   if c.is_dir()), root)
    for name in times:
        if name not in files:
            files[name] = corpus / 'plot' / name
    print('%-14s %12s %12s %8s' % ('file', 'kvdraw s', 'hp2xx s', 'ratio'))
    for name, sec in times.items():
        peer = hp2xx(files[name], runs) if files[name].exists() else float('nan')
        print('%-14s %12.3f %12.3f %8.2f' % (name, sec, peer, sec / peer))


if __name__ == '__main__':
    main()
