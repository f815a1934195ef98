"""How a grid evaluated on a Dask cluster scales with its workers (not a test).

    tools/bench-python.sh            (builds what it needs, then runs this too)

A grid of 4000 x 4000 = 16 million points at one time, in 40 chunks of
400,000 points (ten a worker of four, so that a worker slowed by the
machine's other work holds the others up little), computed on a
distributed.LocalCluster of worker processes (one thread each): with one
worker and with four, the clusters taken in turns, each figure the best of a
few runs. What is computed is the largest total intensity and the smallest
north component, so that the figures are the evaluation's (every chunk's nine
outputs are evaluated together, whichever are asked for), not the gathering of
16 million results into this process nor the scheduling of a reduction of
each output; they are checked against the eager call.
The ratio of one worker's time to four's is what counts (target: at least 3);
the eager call in one thread of this process is the baseline of both.
"""

import argparse
import logging
import sys
import time

import dask
import dask.array as da
import distributed
import numpy as np

import boussa


def extremes(field, module):
    """The largest total intensity and the smallest north component."""
    return [module.max(field.total_intensity), module.min(field.north)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--side", type=int, default=4000, help="points along each axis")
    parser.add_argument("--chunk", type=int, default=100, help="rows of the grid a chunk")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    model = boussa.Model()
    lat = np.linspace(-89.99, 89.99, args.side)[:, None]
    lon = np.linspace(-180.0, 180.0, args.side, endpoint=False)[None, :]
    lazy = model.field(da.from_array(lat, chunks=(args.chunk, 1)), lon, 0.0, 2026.5)
    points = args.side * args.side

    started = time.perf_counter()
    eager = model.field(lat, lon, 0.0, 2026.5, threads=1)
    eager_s = time.perf_counter() - started
    expected = extremes(eager, np)
    del eager

    clusters = {workers: distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0",
        silence_logs=logging.ERROR) for workers in (1, 4)}
    best = dict.fromkeys(clusters, float("inf"))
    try:
        for _ in range(args.runs):
            for workers, cluster in clusters.items():
                with distributed.Client(cluster):
                    started = time.perf_counter()
                    found = dask.compute(*extremes(lazy, da))
                    best[workers] = min(best[workers], time.perf_counter() - started)
                assert [np.asarray(x).tobytes() for x in found] == \
                    [np.asarray(x).tobytes() for x in expected], "not the eager call's bits"
    finally:
        for cluster in clusters.values():
            cluster.close()

    print(f"{points} points ({args.side} x {args.side}) in {lazy.declination.npartitions} chunks "
          f"of {args.chunk * args.side} points, best of {args.runs} runs in turns")
    print(f"  eager, one thread           {eager_s:7.2f} s  "
          f"{1e9 * eager_s / points:6.1f} ns a point")
    for workers, elapsed in best.items():
        print(f"  LocalCluster, {workers} worker{'s' if workers > 1 else ' '}      "
              f"{elapsed:7.2f} s  {1e9 * elapsed / points:6.1f} ns a point")
    print(f"  4 workers / 1 worker: {best[1] / best[4]:.2f} (target: at least 3)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
