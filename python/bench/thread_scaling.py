"""How a call of model.field scales with its threads (not a test).

    tools/bench-python.sh            (builds what it needs, then runs this too)

Four million random places at one time, evaluated in one call with threads=1,
2 and 4 (and one a core), the runs taken in turns so that each count sees the
same load of the machine; each figure is the best of a few runs, and the
ratio to one thread is what counts (target: at least 3.2 for 4 threads).
Then calls of a few thousand points, where starting threads and copying the
model may cost more than they save: the figures behind the default of
threads=None (one thread each boussa._model.POINTS_A_THREAD points).
"""

import argparse
import os
import platform
import sys
import time

import numpy as np

import boussa
from boussa import _model


def best_of_turns(calls, runs):
    """The best time of each call, the calls taken in turns `runs` times."""
    best = [float("inf")] * len(calls)
    for _ in range(runs):
        for k, call in enumerate(calls):
            started = time.perf_counter()
            call()
            best[k] = min(best[k], time.perf_counter() - started)
    return best


def random_places(count, seed=1):
    rng = np.random.default_rng(seed)
    return rng.uniform(-90, 90, count), rng.uniform(-180, 180, count)


def cpu_model():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--model", help="a model file (default: the bundled model)")
    parser.add_argument("--points", type=int, default=4_000_000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    model = boussa.Model(args.model)
    year = model.span[0] + 1.5
    lat, lon = random_places(args.points)
    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 2, 4, cores})
    seconds = best_of_turns(
        [lambda n=n: model.field(lat, lon, 0.0, year, threads=n) for n in counts], args.runs)
    print(f"{args.points} random places at {year:g} ({model.name}), best of {args.runs} runs in "
          f"turns; {os.cpu_count()} cores ({cores} usable): {cpu_model()}")
    one = seconds[0]
    for n, elapsed in zip(counts, seconds):
        print(f"  threads={n:<3} {elapsed * 1e3:8.1f} ms  {1e9 * elapsed / args.points:6.1f} ns a "
              f"point  speed-up {one / elapsed:5.2f}")
    print(f"  4 threads / 1 thread: {one / seconds[counts.index(4)]:.2f} (target: at least 3.2)")

    print(f"small calls, ns a point, best of {10 * args.runs} runs in turns "
          f"(threads=None: one thread each {_model.POINTS_A_THREAD} points)")
    print("  points   threads=1  threads=2  threads=4")
    for count in (1_000, 2_000, 5_000, 10_000, 20_000, 50_000):
        lat, lon = random_places(count, seed=count)
        small = best_of_turns(
            [lambda n=n: model.field(lat, lon, 0.0, year, threads=n) for n in (1, 2, 4)],
            10 * args.runs)
        print(f"  {count:6}  " + "  ".join(f"{1e9 * s / count:9.1f}" for s in small))
    return 0


if __name__ == "__main__":
    sys.exit(main())
