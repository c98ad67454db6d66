#!/usr/bin/env bash
# pip install . from the source tree: the wheel's own build of the module
# and the project's libraries beside it, installed into a folder of its own
# and imported from there by Debian's Python, with no other copy in reach.
#   pip-install-test.sh SOURCE-DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL $*"; exit 1; }

# No build isolation: setuptools and pybind11 are Debian's, not fetched.
(cd "$source" && /usr/bin/python3 -m pip install --quiet --no-build-isolation --no-deps --target "$scratch/site" .) \
  >"$scratch/pip.log" 2>&1 || { cat "$scratch/pip.log"; fail "pip install ."; }
module=$(ls "$scratch"/site/charsetrecode/_charsetrecode.*.so)
readelf -d "$module" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "the module does not look beside itself for the libraries"
answer=$(cd "$scratch" && env -u LD_LIBRARY_PATH PYTHONPATH="$scratch/site" /usr/bin/python3 -c '
import sys, charsetrecode
assert charsetrecode.__file__.startswith(sys.argv[2]), charsetrecode.__file__
print(charsetrecode.to_utf8(sys.argv[1])[:7])' "$source/examples/letter-ru.koi8-r.txt" "$scratch/site") ||
  fail "the installed wheel does not import"
[ "$answer" = "Дорогая" ] || fail "the installed wheel converts a KOI8-R file as '$answer'"
echo "pip install .: built, installed, imported, converted"
