"""Builds the extension module with the project's CMake (python/CMakeLists.txt,
option BOUSSA_PYTHON), from the library's own sources with the flags of its
exactness target, and puts it and the bundled model (IGRF14.shc) into the package."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PROJECT = Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(PROJECT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DBOUSSA_BUILD_TOOL=OFF",
            "-DBOUSSA_PYTHON=ON", "-DPYBIND11_FINDPYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}"])
        subprocess.check_call([
            "cmake", "--build", str(build_dir), "--target", "_boussa",
            "-j", os.environ.get("BOUSSA_BUILD_JOBS", "6")])
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build_dir / "python" / target.name, target)
        shutil.copyfile(PROJECT / "data" / "IGRF14.shc", target.parent / "IGRF14.shc")


setup(ext_modules=[Extension("boussa._boussa", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
