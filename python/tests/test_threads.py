"""One call split across threads: the bits, the order, the errors and the
warnings of one thread."""

import subprocess
import sys
import textwrap
import warnings

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, at_once, same_bits

pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")

SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"


def same_field(a, b):
    """Whether two Fields hold the same bits in every output."""
    return all(np.shape(x) == np.shape(y) and np.asarray(x).tobytes() == np.asarray(y).tobytes()
               for x, y in zip(a, b))


def random_points(seed, count, first_year, last_year):
    rng = np.random.default_rng(seed)
    return (rng.uniform(-90, 90, count), rng.uniform(-180, 180, count),
            rng.uniform(-1, 850, count), rng.uniform(first_year, last_year, count))


@pytest.mark.parametrize("path, count", [
    (None, 100_003),       # not a multiple of any number of threads
    (SMALL_SHC, 50_001),   # times of every interval mixed, a model set of several
    (None, 5),             # more threads than points
])
@pytest.mark.parametrize("threads", [2, 3, 7, None])
def test_threads_give_the_bits_of_one_thread_in_the_same_order(path, count, threads):
    model = boussa.Model(path)
    first, last = model.span
    points = random_points(11, count, first - 2, last + 2)
    assert same_field(model.field(*points, threads=threads), model.field(*points, threads=1))


def test_a_grid_in_threads_keeps_its_shape_and_order():
    model = boussa.Model()
    lat = np.linspace(-90, 90, 361)[:, None]
    lon = np.linspace(-180, 180, 181)[None, :]
    one = model.field(lat, lon, 0.0, 2026.5, threads=1)
    for threads in (4, 9):
        field = model.field(lat, lon, 0.0, 2026.5, threads=threads)
        assert same_field(field, one) and field.declination.flags.c_contiguous
    alone = model.field(lat[200, 0], lon[0, 37], 0.0, 2026.5)
    assert same_bits(one.total_intensity[200, 37], alone.total_intensity)


def test_the_first_point_refused_is_named_whichever_thread_finds_it():
    # Bad points at the end of the first run and in later runs: the error is
    # the first in C order, as in one thread, and nothing is evaluated.
    lat = np.zeros(40_000)
    lat[[9_999, 25_000, 39_999]] = [91.0, 95.0, -97.0]
    for threads in (1, 4, 8):
        with pytest.raises(ValueError, match=r"^lat\[9999\]: '91' is not between -90 and 90$"):
            boussa.Model().field(lat, 0.0, 0.0, 2026.0, threads=threads)


def test_warnings_name_the_first_point_and_count_all_in_any_number_of_threads():
    alt = np.zeros(30_000)
    alt[[12_000, 20_000, 29_999]] = [900.0, 1000.0, -2.0]
    times = np.full(30_000, 2026.0)
    times[[15_000, 16_000]] = 2031.0
    texts = []
    for threads in (1, 5):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            boussa.Model().field(10.0, 20.0, alt, times, threads=threads)
        texts.append([str(warning.message) for warning in caught])
    assert texts[0] == texts[1] and len(texts[0]) == 2
    height, time = texts[0]
    assert height.startswith("altitude 900 km is outside") and "(and 2 more points)" in height
    assert time.startswith("time 2031.0000 is outside") and "(and 1 more point)" in time


def test_python_threads_on_one_model_each_splitting_its_call():
    model = boussa.Model(SMALL_SHC)
    work = [random_points(30 + k, 40_000, 2015, 2025) for k in range(6)]
    expected = [model.field(*points, threads=1) for points in work]
    results = at_once(len(work), lambda k: [model.field(*work[k], threads=3) for _ in range(3)])
    for k, runs in enumerate(results):
        assert all(same_field(result, expected[k]) for result in runs), k


@pytest.mark.parametrize("threads, error, message", [
    (0, ValueError, "threads: 0 is not 1 or more"),
    (-2, ValueError, "threads: -2 is not 1 or more"),
    (2.0, TypeError, "threads: 2.0 is not a number of threads, or None"),
    (True, TypeError, "threads: True is not a number of threads, or None"),
])
def test_threads_is_a_positive_number_or_none(threads, error, message):
    with pytest.raises(error, match=f"^{message}$"):
        boussa.Model().field(0.0, 0.0, 0.0, 2026.0, threads=threads)
    assert boussa.Model().field(0.0, 0.0, 0.0, 2026.0, threads=np.int64(3)).north.shape == ()


def test_more_threads_than_points_take_one_a_point_and_threads_not_started_are_named():
    model = boussa.Model()
    points = random_points(8, 50, 1990, 2030)
    assert same_field(model.field(*points, threads=2 ** 70), model.field(*points, threads=1))
    # Each thread's stack is 8 MiB of address space: 256 MiB more than the
    # process holds leave room for two threads, not for 1000.
    script = textwrap.dedent("""
        import resource
        import numpy as np
        import boussa
        model = boussa.Model()
        with open("/proc/self/statm") as statm:
            size = int(statm.read().split()[0]) * resource.getpagesize() + 2 ** 28
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
        try:
            model.field(np.zeros(4000), 0.0, 0.0, 2026.0, threads=1000)
        except RuntimeError as error:
            print(error)
        print(model.field(np.zeros(4000), 0.0, 0.0, 2026.0, threads=2).down.shape)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=60, check=True)
    first, second = done.stdout.splitlines()
    assert first.startswith("threads: 1000 threads could not be started (") and second == "(4000,)"
