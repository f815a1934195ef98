"""Times as decimal years, datetime64 and datetime objects."""

import datetime as dt
import re

import numpy as np
import pytest

import boussa
from conftest import same_bits


@pytest.mark.parametrize("time, year", [
    (2026.25, 2026.25),
    (np.datetime64("2026-01-01"), 2026.0),
    (np.datetime64("2026-04-01"), 2026 + 90 / 365),         # as `boussa field --date`
    (np.datetime64("2024-12-31"), 2024 + 365 / 366),        # a leap year
    (np.datetime64("2026-07-02T12:00:00"), 2026 + 182.5 / 365),
    (np.datetime64("2026-07-02T12:00:00.000000001", "ns"), 2026 + 182.5 / 365),
    (dt.date(2026, 4, 1), 2026 + 90 / 365),
    (dt.datetime(2026, 7, 2, 12), 2026 + 182.5 / 365),      # naive: UTC
    (dt.datetime(2026, 7, 2, 14, tzinfo=dt.timezone(dt.timedelta(hours=2))),
     2026 + 182.5 / 365),
])
def test_decimal_years(time, year):
    assert boussa.decimal_years(time) == pytest.approx(year, abs=1e-12)


def test_arrays_of_times():
    days = np.array(["2026-01-01", "2026-07-02T12:00", "NaT"], dtype="datetime64[m]")
    years = boussa.decimal_years(days)
    assert years[:2].tolist() == pytest.approx([2026.0, 2026 + 182.5 / 365])
    assert np.isnan(years[2])
    objects = boussa.decimal_years([dt.datetime(2026, 1, 1), dt.date(2027, 1, 1)])
    assert objects.tolist() == [2026.0, 2027.0]
    masked = np.ma.masked_array(days, mask=[0, 0, 1])
    with pytest.raises(ValueError, match=re.escape(
            "time: a masked array; pass time.filled(np.datetime64('NaT')) or the unmasked values")):
        boussa.decimal_years(masked)
    assert boussa.decimal_years(np.ma.masked_array(days[:2])).tolist() == years[:2].tolist()


def test_field_takes_any_form_of_the_same_time():
    model = boussa.Model()
    year = model.field(50.0, 5.0, 0.0, 2026 + 90 / 365)
    for time in (np.datetime64("2026-04-01"), dt.date(2026, 4, 1),
                 dt.datetime(2026, 4, 1, tzinfo=dt.timezone.utc)):
        assert same_bits(model.field(50.0, 5.0, 0.0, time).declination, year.declination)


def test_no_time_is_now():
    before = boussa.decimal_years(dt.datetime.now(dt.timezone.utc))
    now = boussa.decimal_years(None)
    assert before <= now < before + 1e-6


@pytest.mark.parametrize("time", ["2026-04-01", ["2026.0"], [dt.time(12)], True,
                                  [dt.date(2026, 1, 1), 2026.5]])
def test_other_kinds_of_time_are_refused(time):
    with pytest.raises(TypeError, match="time"):
        boussa.Model().field(0.0, 0.0, 0.0, time)
