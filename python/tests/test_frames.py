"""Dask arrays and xarray DataArrays in, the same kind out; a Field as an
xarray Dataset and a pandas DataFrame; and none of them imported unless
given."""

import re
import subprocess
import sys
import textwrap

import dask
import dask.array as da
import numpy as np
import pandas as pd
import pytest
import xarray as xr

import boussa

MODEL = boussa.Model()
LAT = np.arange(-89.5, 90.0, 1.0)
LON = np.arange(-180.0, 180.0, 1.0)
TIMES = np.array(["2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"], dtype="datetime64[D]")
UNITS = {"declination": "degree", "inclination": "degree", "total_intensity": "nT",
         "grid_variation": "degree", "horizontal": "nT", "north": "nT", "east": "nT",
         "down": "nT"}


def same_field(a, b):
    """Whether two Fields hold the same bits in every output (Dask ones
    computed together, DataArrays by their values)."""
    a, b = (dask.compute(*(getattr(values, "data", values) for values in field))
            for field in (a, b))
    return all(np.shape(x) == np.shape(y) and np.asarray(x).dtype == np.asarray(y).dtype
               and np.asarray(x).tobytes() == np.asarray(y).tobytes() for x, y in zip(a, b))


def test_dask_arrays_give_a_lazy_field_of_dask_arrays_with_the_eager_bits():
    lat = da.from_array(LAT, chunks=50)[None, :, None]
    lon = da.from_array(LON, chunks=100)[None, None, :]
    lazy = MODEL.field(lat, lon, 0.0, TIMES[:, None, None])
    assert all(isinstance(values, da.Array) for values in lazy)
    assert lazy.declination.chunks == ((4,), (50, 50, 50, 30), (100, 100, 100, 60))
    assert [values.dtype for values in lazy] == [np.float32] * 4 + [np.float64] * 4 + [np.bool_]
    eager = MODEL.field(LAT[None, :, None], LON[None, None, :], 0.0, TIMES[:, None, None])
    assert same_field(lazy, eager)


def test_a_refused_element_of_a_chunk_is_named_by_its_index_in_the_whole_array():
    lat = np.zeros((10, 10))
    lat[5, 7] = 95.0
    lazy = MODEL.field(da.from_array(lat, chunks=(3, 4)), 0.0, 0.0, 2026.0)  # nothing evaluated
    with pytest.raises(ValueError, match=r"^lat\[5, 7\]: '95' is not between -90 and 90$"):
        lazy.north.compute()
    years = da.from_array(np.array([2026.0] * 5 + [None], dtype=object), chunks=2)
    with pytest.raises(TypeError, match=r"^time\[5\]: None among numbers is not a number$"):
        MODEL.field(0.0, 0.0, 0.0, years).down.compute()
    lon = da.from_array(np.array([[1.0, 2.0, 3.0], [4.0, "x", 6.0]], dtype=object), chunks=1)
    with pytest.raises(TypeError, match=r"^lon\[1, 1\]: 'x' is not a number$"):
        MODEL.field(0.0, lon, 0.0, 2026.0).down.compute()


def test_dask_times_and_shapes():
    times = da.from_array(TIMES, chunks=3)
    lazy = MODEL.field(45.0, 10.0, 0.0, times)
    assert same_field(lazy, MODEL.field(45.0, 10.0, 0.0, TIMES))
    assert lazy.to_xarray().time.dtype.kind == "M"
    with pytest.raises(ValueError, match=r"lat \(2,\), lon \(3,\), alt_km \(\), time \(\)"):
        MODEL.field(da.zeros(2), da.zeros(3), 0.0, 2026.0)


def test_data_arrays_broadcast_by_dimension_name_and_carry_units():
    lat = xr.DataArray(LAT, dims="lat", coords={"lat": LAT})
    lon = xr.DataArray(LON[::10], dims="lon", coords={"lon": LON[::10]})
    time = xr.DataArray(TIMES, dims="time", coords={"time": TIMES})
    field = MODEL.field(lat, lon, 0.0, time)
    assert all(isinstance(values, xr.DataArray) for values in field)
    assert field.north.dims == ("lat", "lon", "time")
    assert field.north.attrs["units"] == "nT" and "Z down" in field.down.attrs["description"]
    eager = MODEL.field(LAT[:, None, None], LON[::10][None, :, None], 0.0, TIMES[None, None, :])
    assert same_field(field, eager)
    # By name, not by position: latitudes along dimensions (lon, lat).
    transposed = MODEL.field(lat.expand_dims(lon=lon.lon), lon, 0.0, time)
    assert transposed.north.dims == ("lon", "lat", "time")
    assert (transposed.north.transpose("lat", "lon", "time").values.tobytes()
            == field.north.values.tobytes())


def test_dask_backed_data_arrays_stay_lazy():
    lat = xr.DataArray(LAT, dims="lat", coords={"lat": LAT}).chunk(60)
    field = MODEL.field(lat, 20.0, 0.0, 2026.5)
    assert isinstance(field.declination.data, da.Array)
    assert same_field(field, MODEL.field(LAT, 20.0, 0.0, 2026.5))


@pytest.mark.parametrize("arguments, message", [
    ((xr.DataArray([1.0, 2.0], dims="x", coords={"x": [0, 1]}),
      xr.DataArray([1.0, 2.0], dims="x", coords={"x": [0, 2]})),
     "the DataArrays' indexes differ: "),
    ((xr.DataArray([1.0, 2.0], dims="x"), np.array([1.0, 2.0])),
     "lon: ndarray of shape (2,) among xarray DataArrays has no dimension names; give a "
     "DataArray or a scalar"),
])
def test_data_arrays_that_do_not_fit_together_are_refused(arguments, message):
    with pytest.raises((ValueError, TypeError), match="^" + re.escape(message)):
        MODEL.field(*arguments, 0.0, 2026.0)


def test_a_grid_as_a_dataset_and_a_frame():
    field = MODEL.field(LAT[:, None], LON[None, ::30], 0.5, np.datetime64("2026-07-01"))
    dataset = field.to_xarray()
    assert dict(dataset.sizes) == {"lat": 180, "lon": 12}
    assert dataset.lat.attrs["units"] == "degree_north" and dataset.alt_km.ndim == 0
    assert dataset.time.values == np.datetime64("2026-07-01")
    for name, units in UNITS.items():
        assert dataset[name].attrs["units"] == units and dataset[name].attrs["description"]
    assert dataset.out_of_span.dtype == np.bool_ and "units" not in dataset.out_of_span.attrs
    assert dataset.attrs["model"] == "IGRF14"
    frame = field.to_dataframe()
    assert list(frame.columns) == ["lat", "lon", "alt_km", "time", *boussa.Field._fields]
    assert len(frame) == 180 * 12 and isinstance(frame.index, pd.RangeIndex)
    row = frame.iloc[12 * 100 + 5]  # C order: lat[100], lon[5]
    assert (row.lat, row.lon, row.alt_km) == (LAT[100], LON[150], 0.5)
    assert row.time == pd.Timestamp("2026-07-01")
    assert row.declination == field.declination[100, 5]
    assert frame.declination.dtype == np.float32 and frame.out_of_span.dtype == np.bool_


def test_a_track_of_pandas_series_keeps_its_index():
    stations = pd.DataFrame({"lat": [45.4, -33.9, 64.1], "lon": [-75.7, 18.4, -21.9],
                             "time": pd.to_datetime(["2026-01-05", "2026-02-06", "2026-03-07"])},
                            index=pd.Index(["OTT", "HER", "LRV"], name="station"))
    field = MODEL.field(stations.lat, stations.lon, 0.0, stations.time)
    frame = field.to_dataframe()
    assert frame.index.equals(stations.index) and frame.time.equals(stations.time)
    dataset = field.to_xarray()
    assert dataset.declination.dims == ("station",)
    assert list(dataset.station.values) == ["OTT", "HER", "LRV"]
    with pytest.raises(ValueError, match="^lat and lon are pandas Series with different indexes"):
        MODEL.field(stations.lat, stations.lon.reset_index(drop=True), 0.0, 2026.0)
    # An index that does not describe the result is not kept.
    grid = MODEL.field(stations.lat, np.array([[0.0], [90.0]]), 0.0, 2026.0)
    assert grid.to_dataframe().index.equals(pd.RangeIndex(6))
    one = pd.Series([45.0], index=["OTT"])
    assert isinstance(MODEL.field(one, [1.0, 2.0], 0.0, 2026.0).to_dataframe().index,
                      pd.RangeIndex)


def test_a_track_without_an_index_and_a_single_point():
    field = MODEL.field([10.0, 20.0, 30.0], [5.0, 6.0, 7.0], [0.0, 1.0, 2.0], 2026.25)
    frame = field.to_dataframe()
    assert isinstance(frame.index, pd.RangeIndex) and frame.time.tolist() == [2026.25] * 3
    assert field.to_xarray().north.dims == ("dim_0",)
    one = MODEL.field(10.0, 5.0, 0.0, 2026.25)
    assert len(one.to_dataframe()) == 1 and one.to_xarray().north.ndim == 0


def test_a_dask_field_as_a_dataset_and_a_frame():
    lat = da.from_array(LAT, chunks=45)[:, None]
    field = MODEL.field(lat, LON[None, ::60], 0.0, 2026.5)
    dataset = field.to_xarray()
    assert isinstance(dataset.north.data, da.Array) and dataset.north.dims == ("lat", "lon")
    eager = MODEL.field(LAT[:, None], LON[None, ::60], 0.0, 2026.5).to_dataframe()
    assert field.to_dataframe().equals(eager)


def test_neither_dask_nor_xarray_nor_pandas_is_imported_for_numpy():
    script = textwrap.dedent("""
        import sys
        import numpy as np
        import boussa
        f = boussa.Model().field(np.linspace(-80, 80, 9)[:, None], np.arange(0, 360, 45), 0.0,
                                 np.datetime64("2026-07-01"), threads=2)
        boussa.decimal_years(None)
        print(sorted(name for name in ("dask", "xarray", "pandas", "distributed")
                     if name in sys.modules))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=60, check=True)
    assert done.stdout == "[]\n"
