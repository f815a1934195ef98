"""How fast model.field evaluates points, against the C library's own rate.

    tools/bench-python.sh            (builds what it needs, then runs this)

One million random places at one time, evaluated (1) through model.field in
one call, (2) by a C program calling Boussa one point at a time on the same
points, and (3) through ctypes one call at a time (a sample); with --shc, also
an SHC model at that time and at times spread over its epochs. Each figure is
the best of a few runs, the first two timed in turns; the ratio is what counts.
"""

import argparse
import ctypes
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import boussa


def best_seconds(function, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def ctypes_seconds_a_point(library_path, data_dir, points, runs):
    library = ctypes.CDLL(library_path)
    floats = ctypes.POINTER(ctypes.c_float)
    library.BoussaInit.argtypes = [floats]
    library.Boussa.argtypes = [ctypes.c_float] * 4 + [floats] * 4
    os.environ["BOUSSA_DATA"] = str(data_dir)
    epoch = ctypes.c_float()
    assert library.BoussaInit(ctypes.byref(epoch)) == 0
    outputs = [ctypes.c_float() for _ in range(4)]
    pointers = [ctypes.byref(value) for value in outputs]
    rows = points.tolist()

    def run():
        for alt, lat, lon, year in rows:
            library.Boussa(alt, lat, lon, year, *pointers)

    return best_seconds(run, runs) / len(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--c-rate", required=True, help="the c_rate program")
    parser.add_argument("--library", required=True, help="libboussa.so.1, for ctypes")
    parser.add_argument("--data", required=True, help="directory of the bundled wmm.dat")
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--shc",
                        help="an SHC model (IGRF14.shc): also times spread over its epochs")
    args = parser.parse_args()

    rng = np.random.default_rng(1)
    points = np.empty((args.points, 4), dtype=np.float32)  # alt, lat, lon, year
    points[:, 0] = 0.0
    points[:, 1] = rng.uniform(-90, 90, args.points)
    points[:, 2] = rng.uniform(-180, 180, args.points)
    points[:, 3] = 2026.5
    alt, lat, lon, year = (points[:, k].astype(np.float64) for k in range(4))

    model = boussa.Model(Path(args.data) / "wmm.dat")  # the file the C library reads
    # The two are timed in turns, so that both see the same load of the machine.
    python_s = c_ns = float("inf")
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "points.f32"
        points.tofile(path)
        for _ in range(args.runs):
            python_s = min(python_s, best_seconds(lambda: model.field(lat, lon, alt, year), 1))
            c_ns = min(c_ns, float(subprocess.run(
                [args.c_rate, str(path), "1"], check=True, capture_output=True, text=True,
                env={**os.environ, "BOUSSA_DATA": args.data}).stdout))
    python_ns = 1e9 * python_s / args.points
    sample = points[:100_000]
    ctypes_runs = max(1, args.runs // 2)
    ctypes_ns = 1e9 * ctypes_seconds_a_point(args.library, args.data, sample, ctypes_runs)

    print(f"{args.points} random places at 2026.5, best of {args.runs} runs")
    print(f"  model.field (one call)          {python_ns:7.1f} ns a point  "
          f"{1e3 / python_ns:5.2f} M points/s")
    print(f"  C library, one call a point     {c_ns:7.1f} ns a point  {1e3 / c_ns:5.2f} M points/s")
    print(f"  ctypes, one call a point        {ctypes_ns:7.1f} ns a point  "
          f"({len(sample)} points)")
    print(f"  model.field time / C library time: {python_ns / c_ns:.3f} (target: at most 1.2)")
    if args.shc:
        shc = boussa.Model(args.shc)
        first, last = shc.span
        spread = rng.uniform(first, last, args.points)
        one_ns, spread_ns = (
            1e9 * best_seconds(lambda: shc.field(lat, lon, alt, times), args.runs) / args.points
            for times in (year, spread))
        name = Path(args.shc).name
        print(f"  {name + ' at 2026.5':32}{one_ns:7.1f} ns a point")
        print(f"  {name + f', times {first:g}-{last:g}':32}{spread_ns:7.1f} ns a point")
    return 0


if __name__ == "__main__":
    sys.exit(main())
