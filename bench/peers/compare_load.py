#!/usr/bin/python3
"""Loads one DXF with our reader and with two peers from Debian, each timed by a monotonic clock
around the load alone, best of RUNS: our load benchmark (real time), the peer C++ parser with
empty callbacks (bench_peer_dxflib) and python3-ezdxf's readfile.

    bench/peers/compare_load.py BUILD_DIR FILE [RUNS]
"""
import json
import subprocess
import sys
import time
from pathlib import Path


def ours(build, path, runs, variant):
    # The load benchmark of the generated size (one_thread or threads), or of the corpus file.
    stem = Path(path).stem
    name = stem.split('_')[-1] if stem.startswith('generated_') else Path(path).name
    flt = (('Load/generated/%s/%s/' % (name, variant)) if stem.startswith('generated_')
           else 'Load/corpus/')
    out = subprocess.run([str(Path(build).resolve() / 'bench_dxf_load'), '--benchmark_filter=' + flt,
                          '--benchmark_format=json', '--benchmark_repetitions=%d' % runs],
                         check=True, capture_output=True, text=True).stdout
    rows = [b for b in json.loads(out)['benchmarks'] if b.get('run_type') == 'iteration']
    return min(b['real_time'] for b in rows) / 1000.0  # milliseconds to seconds


def dxflib(build, path, runs):
    out = subprocess.run([str(Path(build).resolve() / 'bench_peer_dxflib'), str(path), str(runs)],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[1])


def ezdxf_load(path, runs):
    import ezdxf
    best = float('inf')
    for _ in range(runs):
        t0 = time.perf_counter()
        ezdxf.readfile(str(path))
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    build, path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    one = ours(build, path, runs, 'one_thread')
    many = ours(build, path, runs, 'threads')
    rows = [('kvdraw load, one thread', one), ('kvdraw load, threads', many),
            ('dxflib parse, empty callbacks', dxflib(build, path, runs)),
            ('ezdxf readfile', ezdxf_load(path, runs))]
    # Our load (read, passes, extents) over each reader's time.
    print('%-34s %9s %13s %13s' % ('reader', 'seconds', 'one thread/x', 'threads/x'))
    for name, sec in rows:
        print('%-34s %9.3f %13.2f %13.2f' % (name, sec, one / sec, many / sec))


if __name__ == '__main__':
    main()
