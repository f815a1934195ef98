"""A Model pickles to its file's bytes and options: rebuilt anywhere, even
where the file is not, it gives the same bits."""

import copy
import multiprocessing
import os
import pickle
import shutil
import subprocess
import sys
import threading
import warnings

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, IGRF14_FIXTURE

pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")

SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"
DIPOLE = CHECKOUT / "tests" / "fixtures" / "dipole" / "wmm.dat"


def points(model, count=3000):
    first, last = model.span
    rng = np.random.default_rng(4)
    return (rng.uniform(-90, 90, count), rng.uniform(-180, 180, count),
            rng.uniform(0, 400, count), rng.uniform(first - 3, last + 3, count))


def field_bytes(model):
    return [np.asarray(values).tobytes() for values in model.field(*points(model))]


def described(model):
    return (model.path, model.name, model.span, model.epoch, repr(model))


@pytest.mark.parametrize("path", [None, DIPOLE, SMALL_SHC])
def test_a_model_pickles_to_its_bytes_and_gives_the_same_bits(tmp_path, path):
    source = tmp_path / ("model.shc" if path == SMALL_SHC else "model.dat")
    shutil.copyfile(path or CHECKOUT / "data" / "wmm.dat", source)
    model = boussa.Model(source)
    expected, description = field_bytes(model), described(model)
    pickled = pickle.dumps(model)
    source.unlink()  # the pickle needs no file
    for again in (pickle.loads(pickled), copy.deepcopy(model)):
        assert described(again) == description
        assert field_bytes(again) == expected
        assert field_bytes(pickle.loads(pickle.dumps(again))) == expected


def test_an_unpickled_model_works_in_another_process_without_the_file(tmp_path):
    source = tmp_path / "igrf.dat"
    shutil.copyfile(IGRF14_FIXTURE / "wmm.dat", source)
    model = boussa.Model(source)
    (tmp_path / "model.pickle").write_bytes(pickle.dumps(model))
    source.unlink()
    script = ("import pickle, sys, numpy as np\n"
              "model = pickle.loads(open(sys.argv[1], 'rb').read())\n"
              "f = model.field(np.linspace(-90, 90, 7), 10.0, 0.0, 2026.5)\n"
              "sys.stdout.write(f.total_intensity.tobytes().hex() + ' ' + model.name)\n")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path / "model.pickle")],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    expected = model.field(np.linspace(-90, 90, 7), 10.0, 0.0, 2026.5)
    assert done.stdout == expected.total_intensity.tobytes().hex() + " " + model.name


def total_intensity_bytes(model):
    return model.field(*points(model, 500)).total_intensity.tobytes()


def test_a_model_goes_to_spawned_worker_processes():
    model = boussa.Model(SMALL_SHC)
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.map(total_intensity_bytes, [model] * 4)
    assert results == [total_intensity_bytes(model)] * 4


def test_options_and_the_name_of_a_pipe_s_model_are_kept():
    read_end, write_end = os.pipe()

    def write_model():
        with os.fdopen(write_end, "wb") as pipe:
            pipe.write(SMALL_SHC.read_bytes())

    writer = threading.Thread(target=write_model)
    writer.start()
    try:
        from_pipe = boussa.Model(f"/dev/fd/{read_end}", strict=True)
    finally:
        writer.join()
        os.close(read_end)
    # A pipe's name does not name an SHC model: neither does the pickle's.
    again = pickle.loads(pickle.dumps(from_pipe))
    assert again.name == from_pipe.name == "SHC"
    assert again._model.strict and again._model.stream
    assert field_bytes(again) == field_bytes(from_pipe)


def test_unpickling_does_not_repeat_the_file_s_warning(tmp_path):
    lines = (CHECKOUT / "data" / "wmm.dat").read_text().splitlines()
    lines[2] += " x"
    faulty = tmp_path / "faulty.dat"
    faulty.write_text("\n".join(lines) + "\n")
    with pytest.warns(UserWarning, match="line 3"):
        model = boussa.Model(faulty)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        again = pickle.loads(pickle.dumps(model))
    assert field_bytes(again) == field_bytes(model)


def test_a_pickle_is_the_file_s_bytes_not_its_path(tmp_path):
    source = tmp_path / "model.dat"
    shutil.copyfile(DIPOLE, source)
    model = boussa.Model(source)
    state = model.__reduce__()[1]
    assert state == (str(source), DIPOLE.read_bytes(), False, False, "float", None)
