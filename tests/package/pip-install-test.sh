#!/usr/bin/env bash
# pip install . from the source tree into a fresh venv of Debian's Python,
# with no index to fetch from: the wheel's own build of the module and the
# project's libraries beside it, imported from the venv with no other copy
# in reach.
#   pip-install-test.sh SOURCE-DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL $*"; exit 1; }

/usr/bin/python3 -m venv "$scratch/venv" || fail "python3 -m venv (python3-venv)"
(cd "$source" && PIP_NO_INDEX=1 "$scratch/venv/bin/pip" install --quiet --no-cache-dir .) >"$scratch/pip.log" 2>&1 ||
  { cat "$scratch/pip.log"; fail "pip install ."; }
site=$("$scratch/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
module=$(ls "$site"/charsetrecode/_charsetrecode.*.so)
readelf -d "$module" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "the module does not look beside itself for the libraries"
answer=$(cd "$scratch" && env -u LD_LIBRARY_PATH -u PYTHONPATH "$scratch/venv/bin/python" -c '
import sys, charsetrecode
assert charsetrecode.__file__.startswith(sys.argv[2]), charsetrecode.__file__
print(charsetrecode.to_utf8(sys.argv[1])[:7])' "$source/examples/letter-ru.koi8-r.txt" "$site") ||
  fail "the installed wheel does not import"
[ "$answer" = "Дорогая" ] || fail "the installed wheel converts a KOI8-R file as '$answer'"
"$scratch/venv/bin/pip" uninstall --quiet --yes charsetrecode >"$scratch/pip.log" 2>&1 || { cat "$scratch/pip.log"; fail "pip uninstall"; }
left=$(cd "$site" && ls -d charsetrecode* 2>/dev/null || true)
[ -z "$left" ] || fail "pip uninstall left $left"
echo "pip install . in a fresh venv, offline: built, installed, imported, converted, uninstalled"
