"""convert_file replaces files as charset-recode --in-place does, run as an
ordinary user (as root, a user of the test's own): converted whole or left
as it was, with what it owned, no link followed."""

import grp
import json
import os
import pathlib
import pwd
import shutil
import subprocess
import sys
import textwrap

import tempfile

import pytest

import charsetrecode
from conftest import ROOT

RUSSIAN = "Дорогая Анна! Спасибо за письмо и за фотографии с дачи. "


@pytest.fixture
def ordinary_user():
    """A command prefix that runs as an ordinary user, that user's name, and
    a folder of the user's to work in."""
    work = pathlib.Path(tempfile.mkdtemp(prefix="charsetrecode-python-"))
    try:
        if os.geteuid() != 0:
            yield [], None, work, dict(os.environ)
            return
        name = f"crpy{os.getpid()}"
        made = subprocess.run(["useradd", "-M", "-N", "-g", "users", "-s", "/bin/sh", name], capture_output=True)
        assert made.returncode == 0, made.stderr
        try:
            work.chmod(0o755)
            yield ["runuser", "-u", name, "--"], name, work, staged_package(work / "package")
        finally:
            subprocess.run(["userdel", name], capture_output=True)
    finally:
        shutil.rmtree(work)


def staged_package(staged):
    """The package and the project's libraries it loads, copied where any
    user may read them: the build tree may be in root's home."""
    package = pathlib.Path(charsetrecode.__file__).parent
    shutil.copytree(package, staged / "charsetrecode")
    libraries = staged / "lib"
    libraries.mkdir()
    module = next(package.glob("_charsetrecode*.so"))
    for line in subprocess.run(["ldd", str(module)], capture_output=True, text=True, check=True).stdout.splitlines():
        words = line.split()
        if len(words) >= 3 and words[1] == "=>" and not words[2].startswith(("/lib", "/usr")):
            shutil.copy(words[2], libraries)
    for path in [staged, *staged.rglob("*")]:
        path.chmod(0o755 if path.is_dir() else 0o644)
    environment = dict(os.environ)
    environment.update(PYTHONPATH=str(staged), LD_LIBRARY_PATH=str(libraries))
    return environment


def run_as(prefix, folder, script, environment):
    done = subprocess.run(prefix + [sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True,
                          cwd=folder, env=environment, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


CONVERSIONS = """
    import json, charsetrecode
    results = {}
    for name, options in [("letter.txt", {}), ("linked.txt", {}), ("link.txt", {}), ("binary.bin", {}),
                          ("utf8.txt", {}), ("named.txt", {"from_": "ISO-8859-1"}), ("broken.txt", {"from_": "UTF-8"})]:
        try:
            done = charsetrecode.convert_file(name, in_place=True, **options)
            results[name] = [done.action, done.charset, done.basis]
        except charsetrecode.RecodeError as left:
            results[name] = ["RecodeError", left.reason, left.offset]
    print(json.dumps(results))
"""


def test_in_place_as_an_ordinary_user(ordinary_user):
    prefix, user, tmp_path, environment = ordinary_user
    folder = tmp_path / "files"
    folder.mkdir()
    letter = folder / "letter.txt"
    letter.write_bytes((RUSSIAN * 4).encode("cp1251"))
    letter.chmod(0o640)
    (folder / "linked.txt").write_bytes((RUSSIAN * 4).encode("koi8-r"))
    os.link(folder / "linked.txt", folder / "second-name.txt")
    outside = tmp_path / "outside.txt"
    outside.write_bytes((RUSSIAN * 4).encode("cp1251"))
    (folder / "link.txt").symlink_to(outside)
    shutil.copy(ROOT / "examples/noise.bin", folder / "binary.bin")
    (folder / "utf8.txt").write_text(RUSSIAN)
    (folder / "named.txt").write_bytes(b"caf\xe9")
    (folder / "broken.txt").write_bytes(RUSSIAN.encode("utf-8") + b"\xc3\x28 and more")
    before = {p.name: p.read_bytes() for p in folder.iterdir() if not p.is_symlink()}
    if user:
        for path in [folder, *folder.iterdir(), outside]:
            os.lchown(path, pwd_uid(user), grp.getgrnam("users").gr_gid)
    inode = letter.stat().st_ino

    results = run_as(prefix, folder, CONVERSIONS, environment)

    assert results["letter.txt"] == ["converted", "WINDOWS-1251", "content"]
    assert letter.read_text() == RUSSIAN * 4
    assert letter.stat().st_mode & 0o7777 == 0o640
    assert letter.stat().st_ino != inode
    if user:
        assert letter.stat().st_uid == pwd_uid(user)
    assert results["linked.txt"][0] == "RecodeError" and "has 2 hard links" in results["linked.txt"][1]
    assert "break_links=True" in results["linked.txt"][1]
    assert results["link.txt"][0] == "RecodeError" and "symbolic link" in results["link.txt"][1]
    assert results["binary.bin"][0] == "skipped"
    assert results["utf8.txt"] == ["already UTF-8", "UTF-8", "content"]
    assert results["named.txt"] == ["converted", "ISO-8859-1", "named"]
    assert (folder / "named.txt").read_text() == "caf\xe9"
    assert results["broken.txt"][0] == "RecodeError" and results["broken.txt"][2] == len(RUSSIAN.encode("utf-8"))
    for name in ["linked.txt", "binary.bin", "utf8.txt", "broken.txt"]:
        assert (folder / name).read_bytes() == before[name], name
    assert outside.read_bytes() == (RUSSIAN * 4).encode("cp1251")
    assert sorted(p.name for p in folder.iterdir()) == sorted(
        ["letter.txt", "linked.txt", "second-name.txt", "link.txt", "binary.bin", "utf8.txt", "named.txt",
         "broken.txt"])


def pwd_uid(user):
    return pwd.getpwnam(user).pw_uid


def test_into_another_file(tmp_path):
    source = tmp_path / "in.txt"
    source.write_bytes((RUSSIAN * 3).encode("koi8-r"))
    done = charsetrecode.convert_file(source, tmp_path / "out.txt")
    assert (done.action, done.charset, done.path) == ("converted", "KOI8-R", tmp_path / "out.txt")
    assert (tmp_path / "out.txt").read_text() == RUSSIAN * 3
    assert done.bytes_read == source.stat().st_size
    assert done.bytes_written == (tmp_path / "out.txt").stat().st_size
    umask = os.umask(0)
    os.umask(umask)
    assert (tmp_path / "out.txt").stat().st_mode & 0o777 == 0o666 & ~umask
    # An existing file is replaced whole, keeping its mode.
    (tmp_path / "kept.txt").write_text("old")
    (tmp_path / "kept.txt").chmod(0o600)
    charsetrecode.convert_file(source, tmp_path / "kept.txt")
    assert (tmp_path / "kept.txt").read_text() == RUSSIAN * 3
    assert (tmp_path / "kept.txt").stat().st_mode & 0o777 == 0o600


@pytest.mark.parametrize("destination", ["itself", "link", "folder"])
def test_refused_destinations_are_left_as_they_were(tmp_path, destination):
    source = tmp_path / "in.txt"
    source.write_bytes((RUSSIAN * 3).encode("koi8-r"))
    target = {"itself": source, "link": tmp_path / "link", "folder": tmp_path / "folder"}[destination]
    if destination == "link":
        target.symlink_to(tmp_path / "elsewhere")
    if destination == "folder":
        target.mkdir()
    with pytest.raises(charsetrecode.RecodeError) as refused:
        charsetrecode.convert_file(source, target)
    assert "nothing was written" in refused.value.reason
    assert source.read_bytes() == (RUSSIAN * 3).encode("koi8-r")
    assert not (tmp_path / "elsewhere").exists()


# Names as os.listdir gives them: str with the bytes that are no UTF-8 as
# lone surrogates, bytes, and os.PathLike; each handed back as given.
NAMES = [
    pytest.param(lambda folder, name: os.path.join(os.fsdecode(folder), os.fsdecode(name)), id="str, surrogates"),
    pytest.param(lambda folder, name: os.path.join(os.fsencode(folder), name), id="bytes"),
    pytest.param(lambda folder, name: pathlib.Path(os.fsdecode(folder)) / os.fsdecode(name), id="os.PathLike"),
]


@pytest.mark.parametrize("named", NAMES)
def test_names_as_the_system_gives_them(tmp_path, named):
    text = (RUSSIAN * 3).encode("koi8-r")
    source = named(tmp_path, b"\xe9t\xe9.txt")
    with open(source, "wb") as made:
        made.write(text)
    done = charsetrecode.convert_file(source, in_place=True)
    assert done.path is source and done.action == "converted"
    assert repr(source) in repr(done)
    with open(source, "rb") as converted:
        assert converted.read() == RUSSIAN.encode() * 3
    destination = named(tmp_path, b"\xff-out.txt")
    with open(source, "wb") as again:
        again.write(text)
    done = charsetrecode.convert_file(source, destination)
    assert done.path is destination
    with open(destination, "rb") as written:
        assert written.read() == RUSSIAN.encode() * 3


@pytest.mark.parametrize("named", NAMES)
def test_a_failure_is_raised_before_anything_is_written(tmp_path, named):
    # Each failure names the file, as the system gave its name.
    missing = named(tmp_path, b"missing-\xff.txt")
    with pytest.raises(FileNotFoundError) as failed:
        charsetrecode.convert_file(missing, in_place=True)
    assert os.fsdecode(b"missing-\xff.txt") in str(failed.value)
    binary = named(tmp_path, b"image-\xff.png")
    with open(binary, "wb") as made:
        made.write(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0")
    destination = named(tmp_path, b"out-\xfe.txt")
    with pytest.raises(charsetrecode.RecodeError):
        charsetrecode.convert_file(binary, destination)
    assert sorted(os.listdir(tmp_path)) == [os.fsdecode(b"image-\xff.png")]


def test_the_arguments_say_where_to_write(tmp_path):
    with pytest.raises(ValueError):
        charsetrecode.convert_file(tmp_path / "a")
    with pytest.raises(ValueError):
        charsetrecode.convert_file(tmp_path / "a", tmp_path / "b", in_place=True)


def test_a_lone_last_byte_stays_in_place_and_is_counted_elsewhere(tmp_path):
    odd = "\ufeffodd".encode("utf-16-le") + b"x"
    source = tmp_path / "odd.txt"
    source.write_bytes(odd)
    with pytest.raises(charsetrecode.RecodeError) as left:
        charsetrecode.convert_file(source, in_place=True)
    assert "lone byte" in left.value.reason and source.read_bytes() == odd
    done = charsetrecode.convert_file(source, tmp_path / "out.txt")
    assert done.bytes_left_out == 1 and (tmp_path / "out.txt").read_text() == "odd"
