"""The build of the Python package for pip (pip install .): CMake builds the
module and the project's shared libraries and installs them into the
package's folder, where the module finds them ($ORIGIN); the wheel is zipped
here. Only the standard library is used, so that pip, which installs a
backend's requirements from an index, needs none and builds offline, in a
fresh venv as anywhere."""

import base64
import csv
import hashlib
import io
import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# Its own build folder: build/ is the project's.
BUILD = ROOT / "build-wheel"


def _project():
    """The [project] table of pyproject.toml: its plain string values."""
    text = (ROOT / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
    except ImportError:  # before Python 3.11: the table's `key = "value"` lines
        table, inside = {}, False
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("["):
                inside = line == "[project]"
            elif inside and "=" in line:
                key, value = (part.strip() for part in line.split("=", 1))
                if value.startswith('"') and value.endswith('"'):
                    table[key] = value[1:-1]
        return table
    return tomllib.loads(text)["project"]


def _metadata():
    project = _project()
    readme = (ROOT / project["readme"]).read_text(encoding="utf-8")
    return project["name"], project["version"], (
        "Metadata-Version: 2.1\n"
        f"Name: {project['name']}\n"
        f"Version: {project['version']}\n"
        f"Summary: {project['description']}\n"
        f"Requires-Python: {project['requires-python']}\n"
        "Description-Content-Type: text/markdown\n"
        "\n" + readme)


def _tag():
    """This interpreter's own tag: the module is built for it alone."""
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    interpreter = f"cp{version}" if sys.implementation.name == "cpython" else f"py{version}"
    abi = f"cp{version}{sys.abiflags}" if sys.implementation.name == "cpython" else "none"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{interpreter}-{abi}-{platform}"


def _stage(staging):
    """Builds the module and the libraries and installs them into `staging`."""
    build = BUILD / f"cmake-{_tag()}"
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                    "-DCHARSETRECODE_BUILD_PYTHON=ON", "-DCHARSETRECODE_BUILD_TESTS=OFF",
                    "-DCHARSETRECODE_BUILD_TOOL=OFF", f"-DPython_EXECUTABLE={sys.executable}",
                    f"-DCMAKE_INSTALL_PREFIX={staging}", "-DCMAKE_INSTALL_LIBDIR=charsetrecode",
                    "-DCHARSETRECODE_PYTHON_INSTALL_DIR=."], check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "_charsetrecode", "--parallel",
                    str(os.cpu_count() or 1)], check=True, stdout=sys.stderr)
    for component in ["CoreInt", "TarselIo", "CharsetRecode", "Python"]:
        subprocess.run(["cmake", "--install", str(build), "--component", component, "--prefix", str(staging)],
                       check=True, stdout=sys.stderr)


def _digest(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    name, version, metadata = _metadata()
    tag = _tag()
    staging = BUILD / "staging"
    shutil.rmtree(staging, ignore_errors=True)
    _stage(staging)

    info = f"{name}-{version}.dist-info"
    files = {}
    # A zip holds no links: a library is stored once, by the name of its
    # link (its soname, the name the loader looks for).
    paths = sorted(staging.rglob("*"))
    linked = {path.resolve() for path in paths if path.is_symlink()}
    for path in paths:
        if path.is_file() and (path.is_symlink() or path.resolve() not in linked):
            files[path.relative_to(staging).as_posix()] = path.read_bytes()
    files[f"{info}/METADATA"] = metadata.encode()
    files[f"{info}/WHEEL"] = (f"Wheel-Version: 1.0\nGenerator: charsetrecode_build\nRoot-Is-Purelib: false\n"
                              f"Tag: {tag}\n").encode()
    files[f"{info}/LICENSE"] = (ROOT / "LICENSE").read_bytes()
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for path, data in files.items():
        writer.writerow([path, _digest(data), len(data)])
    writer.writerow([f"{info}/RECORD", "", ""])
    files[f"{info}/RECORD"] = record.getvalue().encode()

    wheel = f"{name}-{version}-{tag}.whl"
    with zipfile.ZipFile(pathlib.Path(wheel_directory) / wheel, "w", zipfile.ZIP_DEFLATED) as archive:
        for path, data in files.items():
            entry = zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0))
            executable = path.endswith(".so") or ".so." in path
            entry.external_attr = (0o755 if executable else 0o644) << 16
            archive.writestr(entry, data, zipfile.ZIP_DEFLATED)
    return wheel


def build_sdist(sdist_directory, config_settings=None):
    """The source tree as it stands, without build folders and the history."""
    name, version, metadata = _metadata()
    base = f"{name}-{version}"

    def kept(entry):
        top = pathlib.PurePosixPath(entry.name).parts[1:2]
        return None if top and (top[0].startswith("build") or top[0].startswith(".git")) else entry

    sdist = f"{base}.tar.gz"
    with tarfile.open(pathlib.Path(sdist_directory) / sdist, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        archive.add(ROOT, arcname=base, filter=kept)
        data = metadata.encode()
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size = len(data)
        archive.addfile(entry, io.BytesIO(data))
    return sdist
