"""The build of the Python package for pip: CMake builds the module and the
project's shared libraries, and installs them into the package's folder,
where the module finds them ($ORIGIN)."""

import os
import pathlib
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DCHARSETRECODE_BUILD_PYTHON=ON", "-DCHARSETRECODE_BUILD_TESTS=OFF",
                        "-DCHARSETRECODE_BUILD_TOOL=OFF", f"-DPython_EXECUTABLE={sys.executable}",
                        f"-DCMAKE_INSTALL_PREFIX={package.parent}", f"-DCMAKE_INSTALL_LIBDIR={package.name}",
                        "-DCHARSETRECODE_PYTHON_INSTALL_DIR=."], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_charsetrecode", "--parallel",
                        str(os.cpu_count() or 1)], check=True)
        for component in ["CoreInt", "TarselIo", "CharsetRecode", "Python"]:
            subprocess.run(["cmake", "--install", str(build), "--component", component], check=True)


# Its own build folder: build/ is the project's.
setup(ext_modules=[Extension("charsetrecode._charsetrecode", sources=[])], cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": "build-wheel"}})
