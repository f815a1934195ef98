"""Model.field(..., rates=True): the tool's annual change, the same bits in
any number of threads, for Dask and xarray inputs, in the Dataset and the
DataFrame, and a result without rates as it was."""

import pickle

import dask.array as da
import numpy as np
import pytest
import xarray as xr

import boussa
from conftest import (CHECKOUT, TOOL_COLUMNS, random_points, same_outputs, same_values,
                      tool_outputs)

pytestmark = [pytest.mark.filterwarnings("ignore:time .* is outside the model's span"),
              pytest.mark.filterwarnings("ignore:IGRF14.shc has terms to degree 13")]

BUNDLED_SHC = CHECKOUT / "data" / "IGRF14.shc"
SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"
DIPOLE = CHECKOUT / "tests" / "fixtures" / "dipole" / "wmm.dat"

@pytest.mark.parametrize("path", [BUNDLED_SHC, SMALL_SHC, DIPOLE])
def test_the_rates_are_the_tool_s_numbers_at_the_same_points(boussa_tool, path):
    model = boussa.Model(path)
    points = random_points(model, 2000)
    field = model.field(*points, rates=True)
    expected = tool_outputs(boussa_tool, path, points)
    for name, column in TOOL_COLUMNS.items():
        values = getattr(field, name)
        tool = expected[column].astype(values.dtype)
        assert same_values(values, tool), (name, np.flatnonzero(values != tool)[:5])
    assert field.down_per_year.dtype == np.float64


def test_without_rates_the_result_is_the_field_it_was():
    model = boussa.Model()
    points = random_points(model, 500)
    plain = model.field(*points)
    assert type(plain) is boussa.Field and len(plain) == 9
    assert not hasattr(plain, "down_per_year")
    assert list(plain.outputs()) == list(boussa.Field._fields)
    with_rates = model.field(*points, rates=True)
    assert isinstance(with_rates, boussa.FieldWithRates) and isinstance(with_rates, boussa.Field)
    assert len(with_rates) == 9 and all(same_values(a, b) for a, b in zip(with_rates, plain))
    assert list(with_rates.outputs()) == [*boussa.Field._fields, *(
        name for name in TOOL_COLUMNS if name.endswith("_per_year"))]
    assert "down_per_year=" in repr(model.field(45.0, 0.0, 0.0, 2026.5, rates=True))
    with pytest.raises(TypeError, match="^rates: 'yes' is not True or False$"):
        model.field(0.0, 0.0, 0.0, 2026.0, rates="yes")


@pytest.mark.parametrize("path, count", [(None, 100_003), (SMALL_SHC, 50_001), (None, 5)])
@pytest.mark.parametrize("threads", [2, 7, None])
def test_rates_in_threads_are_the_bits_of_one_thread(path, count, threads):
    model = boussa.Model(path)
    points = random_points(model, count, seed=11)
    assert same_outputs(model.field(*points, threads=threads, rates=True),
                        model.field(*points, threads=1, rates=True))


def test_a_result_with_rates_pickles_with_them():
    field = boussa.Model().field([45.0, -33.9], [-75.0, 18.4], 0.0, 2026.5, rates=True)
    again = pickle.loads(pickle.dumps(field))
    assert type(again) is boussa.FieldWithRates and same_outputs(again, field)


def test_dask_rates_are_lazy_and_the_eager_bits():
    model = boussa.Model()
    lat = np.arange(-89.5, 90.0, 3.0)
    lon = np.arange(-180.0, 180.0, 7.0)
    times = np.array(["1985-03-01", "2026-07-01"], dtype="datetime64[D]")
    lazy = model.field(da.from_array(lat, chunks=17)[None, :, None], lon[None, None, :], 0.0,
                       times[:, None, None], rates=True)
    assert isinstance(lazy, boussa.FieldWithRates)
    assert all(isinstance(values, da.Array) for values in lazy.outputs().values())
    assert lazy.north_per_year.chunks == ((2,), (17, 17, 17, 9), (52,))
    eager = model.field(lat[None, :, None], lon[None, None, :], 0.0, times[:, None, None],
                        rates=True)
    assert same_outputs(lazy, eager)
    assert lazy.to_dataframe().equals(eager.to_dataframe())


def test_data_arrays_and_the_dataset_carry_the_rates_units():
    model = boussa.Model()
    lat = xr.DataArray(np.arange(-80.0, 81.0, 20.0), dims="lat")
    lon = xr.DataArray(np.arange(0.0, 360.0, 45.0), dims="lon")
    field = model.field(lat, lon, 0.0, 2026.5, rates=True)
    assert isinstance(field.declination_per_year, xr.DataArray)
    assert field.down_per_year.dims == ("lat", "lon")
    assert same_outputs(field, model.field(lat.values[:, None], lon.values[None, :], 0.0, 2026.5,
                                           rates=True))
    grid = model.field(lat.values[:, None], lon.values[None, :], 0.0, 2026.5, rates=True)
    for form in (field, grid):
        dataset = form.to_xarray()
        assert list(dataset.data_vars) == list(grid.outputs())
        for name in dataset.data_vars:
            if name.endswith("_per_year"):
                units = "degree/year" if name[:4] in ("decl", "incl") else "nT/year"
                assert dataset[name].attrs["units"] == units, name
                assert dataset[name].attrs["long_name"].startswith("annual change d")
    frame = grid.to_dataframe()
    assert list(frame.columns) == ["lat", "lon", "alt_km", "time", *grid.outputs()]
    assert frame.down_per_year.iloc[8 * 3 + 2] == grid.down_per_year[3, 2]
