"""Shared fixtures: the checkout's files and the C library, one call at a time.

The tests import the installed package (tools/test-python.sh installs it into a
virtual environment). BOUSSA_LIBRARY names the C library (libboussa.so.1) the
results are compared with and BOUSSA_TOOL the command-line tool; tests that
need them, or ../shared, skip where they are absent, except in CI (CI=true),
where their absence is a failure.
"""

import ctypes
import os
import threading
from pathlib import Path

import numpy as np
import pytest

CHECKOUT = Path(__file__).resolve().parents[2]
IGRF14_FIXTURE = CHECKOUT / "tests" / "fixtures" / "igrf14"
SHARED_DATA = Path(os.environ.get("BOUSSA_SHARED_DIR", CHECKOUT.parent / "shared")) / "data"


def _missing(what):
    if os.environ.get("CI") == "true":
        pytest.fail(f"{what} is missing (required in CI)")
    pytest.skip(f"{what} is missing")


class CLibrary:
    """The shared library through ctypes: load a directory's wmm.dat and
    evaluate points one call at a time, as any C program would."""

    def __init__(self, path):
        self._library = ctypes.CDLL(path)
        floats = ctypes.POINTER(ctypes.c_float)
        self._library.BoussaInit.argtypes = [floats]
        self._library.Boussa.argtypes = [ctypes.c_float] * 4 + [floats] * 4

    def load(self, directory):
        previous = os.environ.get("BOUSSA_DATA")
        os.environ["BOUSSA_DATA"] = os.fspath(directory)
        try:
            epoch = ctypes.c_float()
            assert self._library.BoussaInit(ctypes.byref(epoch)) == 0, directory
        finally:
            if previous is None:
                del os.environ["BOUSSA_DATA"]
            else:
                os.environ["BOUSSA_DATA"] = previous

    def evaluate(self, lat, lon, alt_km, year):
        """float32 arrays (declination, inclination, total, grid variation)
        for equal-length float32 arrays of inputs, in their order."""
        outputs = np.empty((4, len(lat)), dtype=np.float32)
        values = [ctypes.c_float() for _ in range(4)]
        pointers = [ctypes.byref(value) for value in values]
        for i in range(len(lat)):
            self._library.Boussa(alt_km[i], lat[i], lon[i], year[i], *pointers)
            outputs[:, i] = [value.value for value in values]
        return outputs


@pytest.fixture(scope="session")
def c_library():
    path = os.environ.get("BOUSSA_LIBRARY")
    if not path or not Path(path).is_file():
        _missing("the C library (BOUSSA_LIBRARY)")
    return CLibrary(path)


@pytest.fixture(scope="session")
def boussa_tool():
    """The command-line tool (BOUSSA_TOOL), for converting SHC models."""
    path = os.environ.get("BOUSSA_TOOL")
    if not path or not Path(path).is_file():
        _missing("the boussa tool (BOUSSA_TOOL)")
    return path


@pytest.fixture(scope="session")
def shared_data():
    if not SHARED_DATA.is_dir():
        _missing(f"the shared data {SHARED_DATA}")
    return SHARED_DATA


def same_bits(a, b):
    """Whether two float32 arrays hold the same bit patterns."""
    a = np.asarray(a, dtype=np.float32)
    b = np.asarray(b, dtype=np.float32)
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


def at_once(count, run):
    """[run(0), ..., run(count - 1)], each called in a thread of its own, all
    started together."""
    results = [None] * count
    start = threading.Barrier(count)

    def call(k):
        start.wait()
        results[k] = run(k)

    threads = [threading.Thread(target=call, args=(k,)) for k in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results
