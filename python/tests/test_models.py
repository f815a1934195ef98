"""Several models in one process, and several threads."""

import shutil
import threading
import time

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, IGRF14_FIXTURE, same_bits

# The dipole model's span (2020 to 2025) is not the others'.
pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")

DIPOLE = CHECKOUT / "tests" / "fixtures" / "dipole" / "wmm.dat"


def points(seed, count=2000):
    rng = np.random.default_rng(seed)
    return (rng.uniform(-90, 90, count), rng.uniform(-180, 180, count),
            rng.uniform(0, 400, count), rng.uniform(2025, 2030, count))


def evaluate(model, inputs):
    field = model.field(*inputs)
    return np.stack([field.declination, field.inclination, field.total_intensity])


def test_models_used_in_turn_give_what_each_gives_alone():
    inputs = points(1)
    alone_bundled = evaluate(boussa.Model(), inputs)
    alone_dipole = evaluate(boussa.Model(DIPOLE), inputs)
    bundled, dipole = boussa.Model(), boussa.Model(DIPOLE)
    for i in range(0, 2000, 250):
        part = tuple(array[i:i + 250] for array in inputs)
        assert same_bits(evaluate(dipole, part), alone_dipole[:, i:i + 250])
        assert same_bits(evaluate(bundled, part), alone_bundled[:, i:i + 250])
    assert boussa.Model(DIPOLE).name == "DIPOLE" and boussa.Model().epoch == np.float32(2025.0)


def test_a_model_read_but_not_used_leaves_the_one_in_use_alone():
    # Reading a model loads it to check it; the model in use must still give
    # its own numbers afterwards, though the new one was never evaluated.
    inputs = points(6)
    for first_path, second_path in ((None, DIPOLE), (DIPOLE, None)):
        first = boussa.Model(first_path)
        before = evaluate(first, inputs)
        boussa.Model(second_path)
        assert same_bits(evaluate(first, inputs), before), first_path


def test_a_model_keeps_its_own_copy_of_the_file(tmp_path):
    path = tmp_path / "igrf.txt"  # any name, not only wmm.dat
    shutil.copyfile(IGRF14_FIXTURE / "wmm.dat", path)
    model = boussa.Model(path)
    before = evaluate(model, points(2))
    shutil.copyfile(DIPOLE, path)
    evaluate(boussa.Model(), points(2))  # so that the next call reloads
    assert same_bits(evaluate(model, points(2)), before)
    path.unlink()
    assert same_bits(evaluate(model, points(2)), before)


def test_threads_give_the_results_of_one_thread():
    models = [boussa.Model(), boussa.Model(DIPOLE), boussa.Model(IGRF14_FIXTURE / "wmm.dat")]
    work = [(models[k % 3], points(10 + k)) for k in range(12)]
    expected = [evaluate(model, inputs) for model, inputs in work]
    results = [None] * len(work)
    start = threading.Barrier(len(work))

    def run(k):
        start.wait()
        model, inputs = work[k]
        results[k] = [evaluate(model, inputs) for _ in range(5)]

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(work))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k, runs in enumerate(results):
        for result in runs:
            assert same_bits(result, expected[k]), k


def test_the_gil_is_released_while_points_are_evaluated():
    # Another thread runs Python code at nearly its own pace during a long
    # call; were the GIL held, it would run only between the call's steps.
    inputs = points(3, count=300000)
    ticks = [0]
    done = threading.Event()

    def count_ticks():
        while not done.is_set():
            ticks[0] += 1

    thread = threading.Thread(target=count_ticks)
    thread.start()
    time.sleep(0.001)
    start, started = ticks[0], time.perf_counter()
    time.sleep(0.1)
    alone_rate = (ticks[0] - start) / (time.perf_counter() - started)
    start, started = ticks[0], time.perf_counter()
    boussa.Model().field(*inputs)
    call_rate = (ticks[0] - start) / (time.perf_counter() - started)
    done.set()
    thread.join()
    assert call_rate > 0.4 * alone_rate


def test_paths_longer_than_the_library_takes(tmp_path, monkeypatch):
    # The library reads $BOUSSA_DATA/wmm.dat with a directory of at most 119
    # bytes; a Model keeps its copy where the library can read it, even when
    # the temporary folder's own name is that long.
    deep = tmp_path / ("d" * 60) / ("e" * 60)
    deep.mkdir(parents=True)
    shutil.copyfile(DIPOLE, deep / "wmm.dat")
    monkeypatch.setenv("TMPDIR", str(deep))
    model = boussa.Model(deep / "wmm.dat")
    assert same_bits(evaluate(model, points(4)), evaluate(boussa.Model(DIPOLE), points(4)))


@pytest.mark.parametrize(
    "source", [DIPOLE, CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"]
)
def test_a_temporary_folder_that_is_not_there_is_passed_over(source, monkeypatch):
    # As the tool does: the copy goes to /tmp instead.
    expected = evaluate(boussa.Model(source), points(5))
    monkeypatch.setenv("TMPDIR", "/nonexistent/folder")
    assert same_bits(evaluate(boussa.Model(source), points(5)), expected)
