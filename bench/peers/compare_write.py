#!/usr/bin/python3
"""Times saving the generated drawing of 300k entities as DXF: our writer (bench_dxf_write, R2000,
real time, the drawing loaded once outside the timing) beside python3-ezdxf's saveas of the same
drawing (read once, then saveas timed alone), best of RUNS, with the size of each output.

    bench/peers/compare_write.py BUILD_DIR [RUNS]
"""
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def ours(build, runs):
    out = subprocess.run([str(Path(build).resolve() / 'bench_dxf_write'),
                          '--benchmark_filter=Write/generated/.*/r2000',
                          '--benchmark_format=json', '--benchmark_repetitions=%d' % runs],
                         check=True, capture_output=True, text=True).stdout
    rows = [b for b in json.loads(out)['benchmarks'] if b.get('run_type') == 'iteration']
    best = min(rows, key=lambda b: b['real_time'])
    return best['real_time'] / 1000.0, best['output_MB']


def ezdxf_write(path, runs):
    import ezdxf
    doc = ezdxf.readfile(str(path))
    best, size = float('inf'), 0
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, 'out.dxf')
        for _ in range(runs):
            t0 = time.perf_counter()
            doc.saveas(target)
            best = min(best, time.perf_counter() - t0)
        size = os.path.getsize(target) / 1e6
    return best, size


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    # The benchmark writes the generated drawing into its data folder on its first run.
    sec, mb = ours(build, runs)
    data = [p for p in Path(build).rglob('generated_300000.dxf')]
    if not data:
        sys.exit('the generated drawing was not found under ' + build)
    rows = [('kvdraw DXF writer (R2000)', sec, mb), ('ezdxf saveas', *ezdxf_write(data[0], runs))]
    print('%-28s %9s %9s %11s' % ('writer', 'seconds', 'MB', 'kvdraw/x'))
    for name, s, m in rows:
        print('%-28s %9.3f %9.1f %11.2f' % (name, s, m, sec / s))


if __name__ == '__main__':
    main()
