#!/usr/bin/python3
"""Times saving the generated drawing of 300k entities as DXF: our writer (bench_dxf_write, R2000,
real time, the drawing loaded once outside the timing) beside python3-ezdxf's saveas of the same
drawing (read once, then saveas timed alone), best of RUNS, with the size of each output.
Then as DWG R2000: our writer alone (bench_dwg_write), our whole conversion (the DXF loaded and
written as DWG) and the peer DWG tools' dxf2dwg converting the same DXF (it reads and writes in
one run, so it stands beside our whole conversion).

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


def ours_dwg(build, runs):
    out = subprocess.run([str(Path(build).resolve() / 'bench_dwg_write'),
                          '--benchmark_format=json', '--benchmark_repetitions=%d' % runs],
                         check=True, capture_output=True, text=True).stdout
    rows = [b for b in json.loads(out)['benchmarks'] if b.get('run_type') == 'iteration']
    best = {}
    for b in rows:
        kind = b['name'].split('/')[0]
        if kind not in best or b['real_time'] < best[kind]['real_time']:
            best[kind] = b
    return [(best[k]['real_time'] / 1000.0, best[k]['output_MB']) for k in ('WriteDWG', 'ConvertDWG')]


def peer_dxf2dwg(build, path, runs):
    # The peer tools lie beside the shared corpus: the one the build was configured with, or the
    # first shared/ folder above the checkout.
    places = [Path(line.split('=', 1)[1]).parent
              for line in (Path(build) / 'CMakeCache.txt').read_text().splitlines()
              if line.startswith('KV_CORPUS_DIR')]
    places += [p / 'shared' for p in Path(__file__).resolve().parents]
    tool = next((p / 'tools' / 'peers' / 'dxf2dwg' for p in places
                 if (p / 'tools' / 'peers' / 'dxf2dwg').exists()), Path('/nonexistent'))
    if not tool.exists():
        return None
    # The converter runs in a folder of its own.
    path = Path(path).resolve()
    best, size = float('inf'), 0
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, 'out.dwg')
        for _ in range(runs):
            t0 = time.perf_counter()
            subprocess.run([str(tool), '-y', '-o', target, str(path)], cwd=folder,
                           capture_output=True, timeout=600)
            best = min(best, time.perf_counter() - t0)
        size = os.path.getsize(target) / 1e6 if os.path.exists(target) else 0
    return best, size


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
    (write, write_mb), (convert, convert_mb) = ours_dwg(build, runs)
    rows = [('kvdraw DWG writer alone', write, write_mb),
            ('kvdraw DXF to DWG', convert, convert_mb)]
    peer = peer_dxf2dwg(build, data[0], runs)
    if peer:
        rows.append(('peer dxf2dwg', *peer))
    print()
    print('%-28s %9s %9s %11s' % ('DWG R2000', 'seconds', 'MB', 'kvdraw/x'))
    for name, s, m in rows:
        print('%-28s %9.3f %9.1f %11.2f' % (name, s, m, convert / s))


if __name__ == '__main__':
    main()
