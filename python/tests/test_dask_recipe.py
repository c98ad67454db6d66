"""The README's Dask recipe, run as it is on a small tree."""

import os
import shutil
import subprocess
import sys

from conftest import ROOT

RECIPE = ROOT / "python/examples/convert_tree_with_dask.py"


def test_the_recipe_converts_a_tree(tmp_path):
    tree = tmp_path / "tree"
    for name in ["letter-ru.koi8-r.txt", "recipe-fr.iso-8859-1.txt", "notice-ja.shift_jis.txt",
                 "recipe-fr.utf-8.txt", "noise.bin"]:
        folder = tree / ("a" if "ru" in name or "ja" in name else "b/c")
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy(ROOT / "examples" / name, folder / name)
    (tree / "b" / "undecided.txt").write_bytes((ROOT / "tests/decision-corpus/refused/utf-8-then-windows-1251.txt")
                                               .read_bytes())
    done = subprocess.run([sys.executable, str(RECIPE), str(tree)], capture_output=True, text=True, timeout=300,
                          env=dict(os.environ))
    lines = sorted(done.stdout.splitlines())
    assert done.returncode == 1, done.stderr  # the undecided file fails, and says so
    assert [line.split(": ")[0].replace(str(tree), "") for line in lines] == [
        "/a/letter-ru.koi8-r.txt", "/a/notice-ja.shift_jis.txt", "/b/c/noise.bin", "/b/c/recipe-fr.iso-8859-1.txt",
        "/b/c/recipe-fr.utf-8.txt", "/b/undecided.txt"]
    outcome = {line.split(": ")[0].replace(str(tree), ""): line.split(": ", 1)[1] for line in lines}
    assert outcome["/a/letter-ru.koi8-r.txt"] == "converted KOI8-R"
    assert outcome["/a/notice-ja.shift_jis.txt"] == "converted CP932"
    assert outcome["/b/c/noise.bin"].startswith("skipped")
    assert outcome["/b/c/recipe-fr.utf-8.txt"] == "already UTF-8 UTF-8"
    assert outcome["/b/undecided.txt"].startswith("failed")
    for name, codec in [("a/letter-ru.koi8-r.txt", "koi8-r"), ("b/c/recipe-fr.iso-8859-1.txt", "cp1252")]:
        original = (ROOT / "examples" / os.path.basename(name)).read_bytes().decode(codec)
        assert (tree / name).read_text(encoding="utf-8") == original
    assert (tree / "b/c/noise.bin").read_bytes() == (ROOT / "examples/noise.bin").read_bytes()
