"""Several models in one process, several threads, and forked processes."""

import multiprocessing
import os
import shutil
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, IGRF14_FIXTURE, same_bits

# The dipole model's span (2020 to 2025) is not the others'.
pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")

DIPOLE = CHECKOUT / "tests" / "fixtures" / "dipole" / "wmm.dat"
SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"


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
    assert boussa.Model(DIPOLE).name == "DIPOLE" and boussa.Model().epoch == np.float32(1900.0)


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
    evaluate(boussa.Model(), points(2))  # another model in between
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
    # The library's BoussaInit reads $BOUSSA_DATA/wmm.dat with a directory of
    # at most 119 bytes; a Model reads its file itself, wherever it is and
    # whatever the temporary folder is.
    deep = tmp_path / ("d" * 60) / ("e" * 60)
    deep.mkdir(parents=True)
    shutil.copyfile(DIPOLE, deep / "wmm.dat")
    monkeypatch.setenv("TMPDIR", str(deep))
    model = boussa.Model(deep / "wmm.dat")
    assert same_bits(evaluate(model, points(4)), evaluate(boussa.Model(DIPOLE), points(4)))


@pytest.mark.parametrize("source", [DIPOLE, SMALL_SHC])
def test_a_temporary_folder_that_is_not_there_is_passed_over(source, monkeypatch):
    # A Model writes no file anywhere.
    expected = evaluate(boussa.Model(source), points(5))
    monkeypatch.setenv("TMPDIR", "/nonexistent/folder")
    assert same_bits(evaluate(boussa.Model(source), points(5)), expected)


def test_two_threads_on_two_models_give_the_bits_of_one_thread_doing_both():
    models = [boussa.Model(), boussa.Model(SMALL_SHC)]
    inputs = [points(20, count=50000), points(21, count=50000)]
    in_turn = [evaluate(model, part) for model, part in zip(models, inputs)]
    results = [None, None]
    start = threading.Barrier(2)

    def run(k):
        start.wait()
        results[k] = [evaluate(models[k], inputs[k]) for _ in range(3)]

    threads = [threading.Thread(target=run, args=(k,)) for k in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k in range(2):
        for result in results[k]:
            assert same_bits(result, in_turn[k]), k


@pytest.mark.parametrize("second", [DIPOLE, SMALL_SHC])
def test_a_model_made_and_not_used_leaves_the_first_as_it_was(second):
    first = boussa.Model()
    before = evaluate(first, points(6))
    boussa.Model(second)
    assert same_bits(evaluate(first, points(6)), before)


def test_a_forked_child_that_exits_leaves_the_parent_working():
    # In a process of its own, so that the child ends as a whole program does,
    # its objects freed and its interpreter finalised.
    script = textwrap.dedent(f"""
        import os, sys
        import numpy as np
        import boussa
        models = [boussa.Model(), boussa.Model({str(SMALL_SHC)!r})]
        def numbers():
            return [m.field(45.0, 10.0, 0.0, [2016.0, 2026.0]).total_intensity.tobytes()
                    for m in models]
        before = numbers()
        pid = os.fork()
        if pid == 0:
            numbers()
            del models
            sys.exit(0)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0, status
        assert numbers() == before
        print("same")
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0 and done.stdout == "same\n", done.stderr


def child_field(model, queue):
    queue.put(evaluate(model, points(7, count=100)))


def test_a_fork_while_another_thread_is_inside_field_does_not_hang_the_child():
    model = boussa.Model()
    expected = evaluate(model, points(7, count=100))
    inside = threading.Event()
    stop = threading.Event()
    long_call = points(8, count=200000)

    def keep_evaluating():
        while not stop.is_set():
            inside.set()
            model.field(*long_call)

    thread = threading.Thread(target=keep_evaluating)
    thread.start()
    try:
        inside.wait()
        time.sleep(0.05)  # well into a call, which takes a tenth of a second or more
        context = multiprocessing.get_context("fork")
        queue = context.Queue()
        child = context.Process(target=child_field, args=(model, queue), daemon=True)
        child.start()
        child.join(timeout=60)
        hung = child.is_alive()
        if hung:
            child.kill()
        assert not hung and child.exitcode == 0
        assert same_bits(queue.get(timeout=10), expected)
    finally:
        stop.set()
        thread.join()


ENVIRONMENT = "import os; print(os.environ.get('BOUSSA_DATA'))"


def test_the_package_sets_no_boussa_data_for_child_processes(monkeypatch):
    monkeypatch.delenv("BOUSSA_DATA", raising=False)
    stop = threading.Event()

    def keep_reading_models():
        while not stop.is_set():
            for path in (DIPOLE, SMALL_SHC, None):
                evaluate(boussa.Model(path), points(9, count=10))

    thread = threading.Thread(target=keep_reading_models)
    thread.start()
    try:
        for _ in range(5):
            # A subprocess started with no env of its own gets the process's
            # own environment, where a setenv would show.
            seen = subprocess.run([sys.executable, "-c", ENVIRONMENT], capture_output=True,
                                  text=True, check=True).stdout
            assert seen == "None\n"
            assert "BOUSSA_DATA" not in os.environ
    finally:
        stop.set()
        thread.join()
