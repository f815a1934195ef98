"""Broadcasting, output types and the per-point outputs."""

import warnings

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, same_bits

MODEL = boussa.Model()
FLOAT32 = ("declination", "inclination", "total_intensity", "grid_variation")
FLOAT64 = ("horizontal", "north", "east", "down")


@pytest.mark.parametrize("lat, lon, alt, time, shape", [
    ([10.0, 20.0, 30.0], 5.0, 0.0, 2026.0, (3,)),
    ([[10.0], [60.0]], [0.0, 90.0, 180.0], 0.0, 2026.0, (2, 3)),
    (10.0, 5.0, [0.0, 100.0], [[2025.5], [2026.5], [2027.5]], (3, 2)),
    (np.zeros((2, 0)), 0.0, 0.0, 2026.0, (2, 0)),
])
def test_arguments_broadcast(lat, lon, alt, time, shape):
    field = MODEL.field(lat, lon, alt, time)
    for name in FLOAT32 + FLOAT64 + ("out_of_span",):
        assert getattr(field, name).shape == shape, name
    lat, lon, alt, time = np.broadcast_arrays(lat, lon, alt, time)
    for index in np.ndindex(shape):
        one = MODEL.field(lat[index], lon[index], alt[index], time[index])
        assert same_bits(one.total_intensity, field.total_intensity[index])
        assert same_bits(one.declination, field.declination[index])


def test_shapes_that_do_not_broadcast_are_refused():
    with pytest.raises(ValueError, match=r"lat \(2,\), lon \(3,\), alt_km \(\), time \(\)"):
        MODEL.field([1.0, 2.0], [1.0, 2.0, 3.0], 0.0, 2026.0)


def test_output_types_and_scalars():
    field = MODEL.field(45.0, 10.0, 0.0, 2026.0)
    for name in FLOAT32:
        assert getattr(field, name).dtype == np.float32 and np.ndim(getattr(field, name)) == 0
    for name in FLOAT64:
        assert getattr(field, name).dtype == np.float64
    assert field.out_of_span.dtype == np.bool_
    array = MODEL.field(np.array([45.0, 50.0], dtype=np.float32), 10, 0, 2026)
    assert array.declination.dtype == np.float32 and array.north.dtype == np.float64


def test_arrays_in_any_layout_are_read_by_element():
    grid = np.arange(12, dtype=np.float64).reshape(3, 4) * 5.0
    transposed = MODEL.field(grid.T, 10.0, 0.0, 2026.0)
    copied = MODEL.field(np.ascontiguousarray(grid.T), 10.0, 0.0, 2026.0)
    assert same_bits(transposed.total_intensity, copied.total_intensity)
    strided = MODEL.field(grid[:, ::2], 10.0, 0.0, 2026.0)
    assert same_bits(strided.total_intensity, copied.total_intensity.T[:, ::2])


def test_grid_variation_only_at_high_latitudes():
    lat = np.array([-90.0, -55.0, -54.99, 0.0, 54.99, 55.0, 90.0])
    field = MODEL.field(lat, 30.0, 0.0, 2026.0)
    defined = ~np.isnan(field.grid_variation)
    assert defined.tolist() == [True, True, False, False, False, True, True]
    north = MODEL.field(60.0, 30.0, 0.0, 2026.0)
    south = MODEL.field(-60.0, 30.0, 0.0, 2026.0)
    assert north.grid_variation == pytest.approx(north.declination - 30.0, abs=1e-4)
    assert south.grid_variation == pytest.approx(south.declination + 30.0, abs=1e-4)


def test_out_of_span_is_decided_for_every_point():
    # The library itself reports the span only on the first evaluation after
    # a load; the package decides it for each point. The library's bundled
    # file holds for 2025 to 2030.
    model = boussa.Model(CHECKOUT / "data" / "wmm.dat")
    times = np.array([2024.99, 2025.0, 2027.0, 2030.0, 2030.01, 2026.0, 2031.0])
    with pytest.warns(UserWarning, match="outside the model's span"):
        field = model.field(0.0, 0.0, 0.0, times)
    assert field.out_of_span.tolist() == [True, False, False, False, True, False, True]
    # Times the library takes as the floats 2025 and 2030 lie within the span,
    # and give no warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        field = model.field(0.0, 0.0, 0.0, [2024.99999999, 2030.00005])
    assert field.out_of_span.tolist() == [False, False]


def test_nan_elements_give_nan_outputs_and_spare_the_others():
    lat = np.array([10.0, np.nan, 10.0])
    alt = np.array([0.0, 0.0, np.nan])
    field = MODEL.field(lat, 20.0, alt, [2026.0, 2026.0, 2026.0])
    for name in FLOAT32[:3] + FLOAT64:
        values = getattr(field, name)
        assert np.isfinite(values[0]) and np.isnan(values[1]) and np.isnan(values[2]), name
    alone = MODEL.field(10.0, 20.0, 0.0, 2026.0)
    after_nan = MODEL.field([np.nan, 10.0], 20.0, 0.0, 2026.0)
    assert same_bits(after_nan.total_intensity[1], alone.total_intensity)
