"""Model(engine="double", max_degree=N): the front end's binary64 synthesis,
as the tool's --engine double gives it; its options pickled with the model;
the notice of the degrees the float engine leaves out."""

import pickle
import re
import warnings

import dask.base
import numpy as np
import pytest

import boussa
from conftest import (CHECKOUT, TOOL_COLUMNS, at_once, random_points, same_outputs,
                      same_values, tool_outputs)

pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")

BUNDLED_SHC = CHECKOUT / "data" / "IGRF14.shc"
SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"


@pytest.mark.parametrize("path, max_degree", [
    (BUNDLED_SHC, None),  # degree 13 from 2000 on
    (BUNDLED_SHC, 6),
    (SMALL_SHC, None),
])
def test_the_double_engine_gives_the_tool_s_numbers(boussa_tool, path, max_degree):
    model = boussa.Model(path, engine="double", max_degree=max_degree)
    points = random_points(model, 2000, seed=5)
    field = model.field(*points, rates=True)
    options = ["--engine", "double"]
    if max_degree is not None:
        options += ["--max-degree", str(max_degree)]
    expected = tool_outputs(boussa_tool, path, points, options)
    for name, column in TOOL_COLUMNS.items():
        values = getattr(field, name)
        assert same_values(values, expected[column].astype(values.dtype)), name


@pytest.mark.parametrize("threads", [3, 8])
def test_the_double_engine_in_threads_gives_the_bits_of_one_thread(threads):
    model = boussa.Model(engine="double")
    points = random_points(model, 60_001, seed=9)
    one = model.field(*points, threads=1, rates=True)
    assert same_outputs(model.field(*points, threads=threads, rates=True), one)
    # Two calls at once on one model: one on its own sets, one on a copy.
    both = at_once(2, lambda k: model.field(*points, threads=2, rates=True))
    assert all(same_outputs(result, one) for result in both)


def test_the_double_engine_sums_what_the_float_engine_leaves_out():
    lat = np.arange(-89.5, 90.0, 2.0)[:, None]
    lon = np.arange(-180.0, 180.0, 2.0)[None, :]
    double = boussa.Model(engine="double").field(lat, lon, 0.0, 2026.5)
    to_12 = boussa.Model(engine="double", max_degree=12).field(lat, lon, 0.0, 2026.5)
    single = boussa.Model().field(lat, lon, 0.0, 2026.5)
    # Degree 13 is worth some nT; binary32 to degree 12 costs a fraction of one.
    for name in ("north", "east", "down"):
        assert 1.0 < np.max(np.abs(getattr(double, name) - getattr(to_12, name))) < 50.0, name
        assert np.max(np.abs(getattr(single, name) - getattr(to_12, name))) < 0.5, name
    # Before 2000 the model stops at degree 10: nothing left out.
    old = boussa.Model(engine="double").field(lat, lon, 0.0, 1990.5)
    old_12 = boussa.Model(engine="double", max_degree=12).field(lat, lon, 0.0, 1990.5)
    assert all(same_values(a, b) for a, b in zip(old, old_12))


def test_the_double_engine_s_rates_are_the_derivative_of_its_linear_field():
    model = boussa.Model(engine="double")
    rng = np.random.default_rng(3)
    count = 500
    lat, lon = rng.uniform(-89, 89, count), rng.uniform(-180, 180, count)
    alt_km = rng.uniform(0, 400, count)
    # Within one interval (here 2020 to 2025) the field is linear in time.
    years = rng.uniform(2021, 2024, count)
    field = model.field(lat, lon, alt_km, years, rates=True)
    before = model.field(lat, lon, alt_km, years - 0.5)
    after = model.field(lat, lon, alt_km, years + 0.5)
    for name in ("north", "east", "down"):
        difference = getattr(after, name) - getattr(before, name)
        assert np.max(np.abs(getattr(field, f"{name}_per_year") - difference)) < 1e-7, name


def test_the_engine_and_degree_pickle_with_the_model_and_name_its_results():
    model = boussa.Model(SMALL_SHC, engine="double", max_degree=1)
    again = pickle.loads(pickle.dumps(model))
    assert (again.engine, again.max_degree) == ("double", 1)
    assert repr(again) == repr(model) and "engine='double', max_degree=1" in repr(model)
    points = random_points(model, 300)
    assert same_outputs(again.field(*points, rates=True), model.field(*points, rates=True))
    assert dask.base.tokenize(again) == dask.base.tokenize(model)
    assert dask.base.tokenize(boussa.Model(SMALL_SHC)) != dask.base.tokenize(model)
    attrs = model.field(45.0, 0.0, 0.0, 2020.0).to_xarray().attrs
    assert (attrs["engine"], attrs["max_degree"]) == ("double", 1)
    plain = boussa.Model()
    assert (plain.engine, plain.max_degree) == ("float", None)
    assert plain.field(45.0, 0.0, 0.0, 2020.0).to_xarray().attrs["engine"] == "float"


def test_the_float_engine_says_once_which_degrees_it_leaves_out():
    notice = ('IGRF14.shc has terms to degree 13: the float engine leaves out degree 13 '
              '(use engine="double")')
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        model = boussa.Model(BUNDLED_SHC)
        model.field(np.zeros(10), 0.0, 0.0, 2026.0)
        pickle.loads(pickle.dumps(model))
    assert [str(warning.message) for warning in caught] == [notice]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        boussa.Model()  # the bundled model: its degree-12 cut is known
        boussa.Model(BUNDLED_SHC, engine="double")
        boussa.Model(SMALL_SHC)


@pytest.mark.parametrize("options, error, message", [
    ({"engine": "fast"}, ValueError, "engine: 'fast' is not 'float' or 'double'"),
    ({"engine": None}, TypeError, "engine: None is not 'float' or 'double'"),
    ({"max_degree": 13}, ValueError, 'max_degree: 13 is not 12: the float engine sums degree 12, '
                                     'no more and no less (use engine="double")'),
    ({"engine": "double", "max_degree": 0}, ValueError, "max_degree: 0 is not a degree of 1 or more"),
    ({"engine": "double", "max_degree": -1}, ValueError, "max_degree: -1 is not a degree of 1 or more"),
    ({"engine": "double", "max_degree": 2**31}, ValueError, "max_degree: 2147483648 is too large"),
    ({"engine": "double", "max_degree": 2.5}, TypeError,
     "max_degree: 2.5 is not a degree, or None"),
])
def test_engine_options_are_refused_in_the_tool_s_words(options, error, message):
    with pytest.raises(error, match="^" + re.escape(message) + "$"):
        boussa.Model(**options)


def test_the_double_engine_refuses_a_coefficient_file_with_a_fault(tmp_path):
    lines = (CHECKOUT / "tests" / "fixtures" / "dipole" / "wmm.dat").read_text().splitlines()
    faulty = tmp_path / "faulty.dat"
    faulty.write_text("\n".join(lines[:2] + [" 2 0 abc 0.0 0.0 0.0"] + lines[2:]) + "\n")
    with pytest.warns(UserWarning, match="line 3: 'abc' is not a number"):
        boussa.Model(faulty)  # the float engine: the library skips the record
    with pytest.raises(boussa.ModelError, match="line 3: 'abc' is not a number"):
        boussa.Model(faulty, engine="double")

