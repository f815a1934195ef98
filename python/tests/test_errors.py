"""Model files that are not models, points refused, guards and warnings."""

import os
import pickle
import re
import shutil
import threading
import warnings

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, IGRF14_FIXTURE, same_bits

# The library's bundled file, whose span is 2025 to 2030: the guards and
# warnings below are about that span.
MODEL = boussa.Model(CHECKOUT / "data" / "wmm.dat")


@pytest.mark.parametrize("content, message", [
    (None, "cannot read model file '{path}': No such file or directory"),
    ("2025.0 X\n 1 0 -30000.0 0.0 0.0 0.0\n", "'{path}' is not a complete coefficient file"),
    ("X\n 1 0 -30000.0 0.0 0.0 0.0\n9999\n", "'{path}' has no epoch"),
])
def test_files_that_are_not_models(tmp_path, content, message):
    path = tmp_path / "model.dat"
    if content is not None:
        path.write_text(content)
    with pytest.raises(boussa.ModelError, match=message.format(path=path)):
        boussa.Model(path)


def test_a_model_without_coefficients_is_read_with_a_warning(tmp_path):
    path = tmp_path / "empty.dat"
    path.write_text("2025.0 EMPTY\n9999\n")
    with pytest.warns(UserWarning, match=re.escape(
            f"model file '{path}': no record for degree 1, order 0 (90 of the 90 records of "
            "degrees 1 to 12 are missing); its field is zero everywhere")):
        model = boussa.Model(path)
    assert model.field(10.0, 20.0, 0.0, 2026.0).total_intensity == 0


@pytest.mark.parametrize("edit, fault", [
    (lambda lines: lines[2].replace("-1410.3", "-1410,3"), "line 3: '-1410,3' is not a number"),
    (lambda lines: lines[2] + " x", "line 3: 'x' after the 6 numbers of the record"),
    (lambda lines: "", ": no record for degree 1, order 1 (1 of the 90 records"),
])
def test_a_fault_of_a_coefficient_file_warns_and_strict_refuses_it(tmp_path, edit, fault):
    lines = (CHECKOUT / "data" / "wmm.dat").read_text().splitlines()
    lines[2] = edit(lines)
    path = tmp_path / "model.dat"
    path.write_text("\n".join(lines) + "\n")
    message = re.escape(f"model file '{path}'{' ' if fault.startswith('line') else ''}{fault}")
    with pytest.warns(UserWarning, match=message):
        boussa.Model(path)
    with pytest.raises(boussa.ModelError, match=message):
        boussa.Model(path, strict=True)


def test_strict_takes_the_bundled_model_and_true_or_false_only():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        boussa.Model(strict=True)
        boussa.Model(CHECKOUT / "data" / "wmm.dat", strict=True)
        # An SHC model's intervals are the package's own (this one of degree 2).
        boussa.Model(CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc", strict=True)
    with pytest.raises(TypeError, match="strict: 'yes' is not True or False"):
        boussa.Model(strict="yes")


def test_a_model_in_a_pipe_is_read_once_as_the_tool_reads_it():
    read_end, write_end = os.pipe()

    def write_model():
        with os.fdopen(write_end, "wb") as pipe:
            pipe.write((IGRF14_FIXTURE / "wmm.dat").read_bytes())

    writer = threading.Thread(target=write_model)
    writer.start()
    try:
        model = boussa.Model(f"/dev/fd/{read_end}")
    finally:
        writer.join()
        os.close(read_end)
    from_file = boussa.Model(IGRF14_FIXTURE / "wmm.dat")
    assert model.name == from_file.name and model.epoch == from_file.epoch
    assert same_bits(model.field(45.0, 10.0, 0.0, 2026.0).total_intensity,
                     from_file.field(45.0, 10.0, 0.0, 2026.0).total_intensity)


@pytest.mark.parametrize("device, message", [
    ("/dev/null", "model file '/dev/null' is empty"),
    ("/dev/zero", "model file '/dev/zero' is not a regular file and holds more than 4 MiB"),
])
def test_a_device_is_read_as_the_tool_reads_it(device, message):
    with pytest.raises(boussa.ModelError, match=message):
        boussa.Model(device)


@pytest.mark.parametrize("path", [str(IGRF14_FIXTURE / "wmm.dat") + "\0junk",
                                  os.fsencode(IGRF14_FIXTURE / "wmm.dat") + b"\0"])
def test_a_path_with_a_null_byte_is_refused_as_open_refuses_it(path):
    # The file system would take the name up to the NUL, another file.
    with pytest.raises(ValueError, match="embedded null byte"):
        open(path)
    with pytest.raises(ValueError, match=r"model path '.*wmm\.dat\\x00.*' has an embedded null byte"):
        boussa.Model(path)


def test_bytes_that_are_not_utf8_in_a_file_name_or_a_header(tmp_path):
    # A name as os.listdir and pathlib give it, its byte 0xff a surrogate;
    # the texts of the model show such bytes as escapes.
    shc = tmp_path / os.fsdecode(b"igrf\xff.shc")
    shutil.copyfile(CHECKOUT / "data" / "IGRF14.shc", shc)
    with pytest.warns(UserWarning, match=re.escape(r"igrf\xff.shc has terms to degree 13")):
        model = boussa.Model(shc)
    assert model.name == r"igrf\xff" and repr(model).endswith(r"(igrf\xff, 1900 to 2030)")
    same = boussa.Model().field(45.0, 10.0, 0.0, 2026.0)
    unpickled = pickle.loads(pickle.dumps(model))
    assert unpickled.path == str(shc) and unpickled.name == model.name
    assert same_bits(unpickled.field(45.0, 10.0, 0.0, 2026.0).declination, same.declination)
    wmm = (CHECKOUT / "data" / "wmm.dat").read_bytes()
    header = tmp_path / "header.dat"
    header.write_bytes(wmm.replace(b" IGRF14 ", b" WMM\xe9 ", 1))
    model = boussa.Model(os.fsencode(header))
    assert model.name == r"WMM\xe9"
    assert same_bits(model.field(45.0, 10.0, 0.0, 2026.0).declination,
                     MODEL.field(45.0, 10.0, 0.0, 2026.0).declination)
    assert model.field(45.0, 10.0, 0.0, 2026.0).to_xarray().attrs["model"] == r"WMM\xe9"


def test_a_directory_is_not_a_model(tmp_path):
    with pytest.raises(boussa.ModelError, match=f"'{tmp_path}' is a directory"):
        boussa.Model(tmp_path)
    assert issubclass(boussa.ModelError, OSError)


def test_a_failed_model_leaves_the_others_and_the_environment_alone(tmp_path, monkeypatch):
    monkeypatch.setenv("BOUSSA_DATA", "/somewhere")
    before = MODEL.field(45.0, 10.0, 0.0, 2026.0)
    with pytest.raises(boussa.ModelError):
        boussa.Model(tmp_path / "missing.dat")
    assert same_bits(MODEL.field(45.0, 10.0, 0.0, 2026.0).total_intensity, before.total_intensity)
    assert os.environ["BOUSSA_DATA"] == "/somewhere"
    monkeypatch.delenv("BOUSSA_DATA")
    boussa.Model(IGRF14_FIXTURE / "wmm.dat").field(45.0, 10.0, 0.0, 2026.0)
    assert "BOUSSA_DATA" not in os.environ


@pytest.mark.parametrize("lat, index", [
    (95.0, "lat"),
    ([0.0, 10.0, -90.5], r"lat\[2\]"),
    ([[0.0, 0.0], [0.0, 1e300]], r"lat\[1, 1\]"),
])
def test_a_latitude_outside_the_range_names_its_element(lat, index):
    for guards in (True, False):
        with pytest.raises(ValueError, match=index + ": '[-+0-9e.]+' is not between -90 and 90"):
            MODEL.field(lat, 0.0, 0.0, 2026.0, guards=guards)


def test_an_infinite_latitude_is_refused():
    with pytest.raises(ValueError, match=r"lat\[1\]: 'inf' is not a number"):
        MODEL.field([0.0, np.inf], 0.0, 0.0, 2026.0, guards=False)


@pytest.mark.parametrize("argument, value, message", [
    ("alt_km", -100.5, r"alt_km\[1\]: '-100.5' is below -100 km"),
    ("alt_km", 100000.5, r"alt_km\[1\]: '100000.5' is above 100000 km"),
    ("lon", 360.5, r"lon\[1\]: '360.5' is not between -360 and 360"),
    ("lon", -360.5, r"lon\[1\]: '-360.5' is not between -360 and 360"),
    ("time", 1974.9, r"time\[1\]: '1974.9' is more than 50 years outside the model's span"),
    ("time", 2080.1, r"time\[1\]: '2080.1' is more than 50 years outside the model's span"),
])
def test_guards(argument, value, message):
    point = {"lat": 10.0, "lon": 20.0, "alt_km": 0.0, "time": 2026.0}
    point[argument] = [point[argument], value]
    with pytest.raises(ValueError, match=message + r".* \(guards=False evaluates it anyway\)$"):
        MODEL.field(**point)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        field = MODEL.field(**point, guards=False)
    assert field.total_intensity.shape == (2,)


@pytest.mark.parametrize("argument, value", [
    ("alt_km", -100.0), ("alt_km", 100000.0), ("lon", 360.0), ("lon", -360.0),
    ("time", 1975.0), ("time", 2080.0),
])
def test_guards_let_their_limits_pass(argument, value):
    point = {"lat": 10.0, "lon": 20.0, "alt_km": 0.0, "time": 2026.0, argument: value}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert np.isfinite(MODEL.field(**point).total_intensity)


def test_guards_is_true_or_false():
    with pytest.raises(TypeError, match="guards: 'no' is not True or False"):
        MODEL.field(0.0, 0.0, 0.0, 2026.0, guards="no")


def test_a_refused_point_of_a_list_is_named_by_its_index():
    with pytest.raises(ValueError, match=r"lat\[3\]"):
        MODEL.field([0.0, 1.0, 2.0, 91.0], 0.0, 0.0, 2026.0)


@pytest.mark.parametrize("alt, time, message", [
    ([0.0, 900.0, 1000.0], 2026.0,
     "altitude 900 km is outside -1 to 850 km, the heights a main-field model is meant for "
     "(and 1 more point)"),
    ([0.0, -1.5, 0.0], 2026.0, "altitude -1.5 km is outside -1 to 850 km"),
    (0.0, [2026.0, 2031.0, 2032.0],
     "time 2031.0000 is outside the model's span 2025.0 to 2030.0; results are extrapolated"),
])
def test_warnings_once_a_call(alt, time, message):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        MODEL.field(10.0, 20.0, alt, time)
    assert [str(warning.message) for warning in caught if message in str(warning.message)]
    assert len(caught) == 1


def test_a_time_beyond_single_precision_is_written_whole_in_its_warning():
    # With guards=False any double is taken: its warning writes every digit.
    time = 2.0 ** 1000
    message = (f"time {time:.4f} is outside the model's span 2025.0 to 2030.0; results are "
               "extrapolated")
    with pytest.warns(UserWarning) as caught:
        field = MODEL.field(10.0, 20.0, 0.0, time, guards=False)
    assert [str(warning.message) for warning in caught] == [message]
    assert np.isnan(field.total_intensity) and field.out_of_span


def test_no_warning_inside_the_ranges():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        MODEL.field(10.0, 20.0, [-1.0, 850.0], [2025.0, 2030.0])
