"""pip install .: the package in python/fluid2d, its compiled part (_fluid2d)
built by CMake with the static library inside (FLUID_PYTHON_STATIC), so that
the installed module needs nothing of this project beside it."""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent


class cmakebuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        options = [
            "-DCMAKE_BUILD_TYPE=Release",
            "-DFLUID_TESTS=OFF",
            "-DFLUID_BENCH=OFF",
            "-DFLUID_WINDOW=OFF",
            "-DFLUID_SYSTEM_CHECKS=OFF",
            "-DFLUID_PYTHON=ON",
            "-DFLUID_PYTHON_STATIC=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        try:  # pybind11 from pip, where Debian's is not installed
            import pybind11

            options.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(["cmake", "-S", str(HERE), "-B", str(build), *options], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "fluid2d_python", "-j", jobs], check=True)
        built = next((build / "python" / "fluid2d").glob("_fluid2d*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    packages=["fluid2d"],
    package_dir={"": "python"},
    ext_modules=[Extension("fluid2d._fluid2d", sources=[])],
    cmdclass={"build_ext": cmakebuild},
    # Away from the CMake presets' build folders.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
