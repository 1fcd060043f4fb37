#!/usr/bin/python3
"""Loads DXF files with our reader and with two peers from Debian in the same run, each timed by a
monotonic clock around the load alone, best of RUNS, each of our loads in a fresh process: our
load (read, passes, extents; bench_dxf_probe with one thread and with threads), the peer C++
parser with empty callbacks (bench_peer_dxflib) and python3-ezdxf's readfile.

    bench/peers/compare_load.py BUILD_DIR [RUNS] [FILE ...]

Without files it takes the benchmarks' inputs of BUILD_DIR/bench-data: our generated drawing and
ezdxf's at 30k and 300k entities (3M too with KV_BENCH_3M=1), made first when missing. Every row
gives the machine's load average when it was taken.
"""
import os
import re
import subprocess
import sys
import time
from pathlib import Path


def ours(build, path, runs, threads):
    # A fresh process per run: the first load of a process is what a user meets.
    best = float('inf')
    for _ in range(runs):
        out = subprocess.run([str(build / 'bench_dxf_probe'), str(path), '--threads', str(threads),
                              '--draws', '0'], check=True, capture_output=True, text=True).stdout
        best = min(best, float(re.search(r'^load ([0-9.]+) s', out, re.M).group(1)))
    return best


def dxflib(build, path, runs):
    out = subprocess.run([str(build / 'bench_peer_dxflib'), str(path), str(runs)],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[1])


def ezdxf_load(path, runs):
    code = ('import sys, time, ezdxf\n'
            't0 = time.perf_counter(); ezdxf.readfile(sys.argv[1])\n'
            'print(time.perf_counter() - t0)\n')
    return min(float(subprocess.run(['/usr/bin/python3', '-c', code, str(path)], check=True,
                                    capture_output=True, text=True).stdout) for _ in range(runs))


def inputs(build):
    # Listing the load benchmarks makes their inputs.
    subprocess.run([str(build / 'bench_dxf_load'), '--benchmark_list_tests'], check=True,
                   capture_output=True)
    sizes = [30000, 300000] + ([3000000] if os.environ.get('KV_BENCH_3M', '0') not in ('', '0')
                               else [])
    data = build / 'bench-data'
    return [data / ('%s_%d.dxf' % (kind, n)) for n in sizes for kind in ('generated', 'ezdxf')]


def main():
    build = Path(sys.argv[1]).resolve()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    files = [Path(f) for f in sys.argv[3:]] or inputs(build)
    print('%-34s %9s %13s %13s %6s' % ('reader', 'seconds', 'one thread/x', 'threads/x', 'load'))
    for path in files:
        if not path.is_file():
            print('%s: missing' % path)
            continue
        print('%s (%.1f MB)' % (path.name, path.stat().st_size / 1e6))
        rows = []
        for name, timer in (('kvdraw load, one thread', lambda: ours(build, path, runs, 1)),
                            ('kvdraw load, threads', lambda: ours(build, path, runs, 0)),
                            ('dxflib parse, empty callbacks', lambda: dxflib(build, path, runs)),
                            ('ezdxf readfile', lambda: ezdxf_load(path, runs))):
            rows.append((name, timer(), os.getloadavg()[0]))
        one, many = rows[0][1], rows[1][1]
        # Our load over each reader's time.
        for name, sec, load in rows:
            print('  %-32s %9.3f %13.2f %13.2f %6.1f' % (name, sec, one / sec, many / sec, load))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
