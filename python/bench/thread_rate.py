"""Two models evaluated by two threads at once, against the same work done one
after the other in one thread.

    tools/bench-python.sh            (builds what it needs, then runs this too)

Each model gets its own random places at one time, its epoch + 1.5. The work is timed (1) in one
thread, the first model's points and then the second's, (2) in two threads
started together, one a model, and (3) in two threads at once on one model
(a call that finds the model busy works on a copy of it). Each figure is the
best of a few runs, taken in turns; the ratio of (1) to (2) is what counts: 2
where the two calls run side by side on two cores, 1 where they take turns.
"""

import argparse
import sys
import threading
import time

import numpy as np

import boussa


def random_points(seed, count, model):
    year = model.span[0] + 1.5
    rng = np.random.default_rng(seed)
    return (rng.uniform(-90, 90, count), rng.uniform(-180, 180, count), np.zeros(count),
            np.full(count, year))


def in_turn(work):
    for model, points in work:
        model.field(*points)


def side_by_side(work):
    start = threading.Barrier(len(work))

    def run(model, points):
        start.wait()
        model.field(*points)

    threads = [threading.Thread(target=run, args=item) for item in work]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def seconds(function, work):
    started = time.perf_counter()
    function(work)
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("models", nargs=2, help="the two model files")
    parser.add_argument("--points", type=int, default=500_000, help="points a model")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    models = [boussa.Model(path) for path in args.models]
    points = [random_points(seed, args.points, model) for seed, model in zip((1, 2), models)]
    two_models = list(zip(models, points))
    one_model = [(models[0], points[0]), (models[0], random_points(3, args.points, models[0]))]
    cases = {"one thread, one model after the other": (in_turn, two_models),
             "two threads at once, a model each": (side_by_side, two_models),
             "two threads at once on one model": (side_by_side, one_model)}
    best = dict.fromkeys(cases, float("inf"))
    for _ in range(args.runs):
        for name, (function, work) in cases.items():
            best[name] = min(best[name], seconds(function, work))

    total = 2 * args.points
    print(f"{args.points} random places for each of two models "
          f"({', '.join(model.name or '?' for model in models)}), best of {args.runs} runs")
    for name, elapsed in best.items():
        print(f"  {name:40} {elapsed * 1e3:7.1f} ms, {1e9 * elapsed / total:6.1f} ns a point")
    names = list(cases)
    print(f"  speed-up of two threads on two models: {best[names[0]] / best[names[1]]:.2f} "
          f"(on one model: {best[names[0]] / best[names[2]]:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
