#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a host program against
# the installed package with find_package and with pkg-config alone, runs
# both, and uninstalls.
#   consumer-test.sh BUILD-DIR
set -euo pipefail
build=$1
here="$(cd "$(dirname "$0")" && pwd)"
scratch=$(mktemp -d)
# The build's own manifests, of an install of its user's, come back as they were.
mkdir "$scratch/manifests"
find "$build" -maxdepth 1 -name 'install_manifest*.txt' -exec mv -t "$scratch/manifests" {} +
restore() {
  rm -f "$build"/install_manifest*.txt
  find "$scratch/manifests" -type f -exec mv -t "$build" {} +
  rm -rf "$scratch"
}
trap restore EXIT
prefix="$scratch/prefix"
# Something of another's, in a folder the install shares.
mkdir -p "$prefix/bin"
echo other >"$prefix/bin/other-program"

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libCharsetRecode.so' | head -1)")

for library in libCharsetRecode libTarsel.io libCoreInt; do
  soname=$(readelf -d "$libdir/$library.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  [ "$soname" = "$library.so.1" ] || { echo "FAIL $library has the SONAME '$soname'"; exit 1; }
  [ -L "$libdir/$library.so" ] && [ -f "$libdir/$library.so.1.0.0" ] ||
    { echo "FAIL $library is not installed with its version"; exit 1; }
done
[ -x "$prefix/bin/charset-recode" ] || { echo "FAIL the tool is not installed"; exit 1; }
"$prefix/bin/charset-recode" codepage ru >/dev/null || { echo "FAIL the installed tool does not run"; exit 1; }
manual="$prefix/share/man/man1/charset-recode.1"
grep -q '^\.SH NAME' "$manual" 2>/dev/null || { echo "FAIL the manual page is not installed"; exit 1; }
completion="$prefix/share/bash-completion/completions/charset-recode"
grep -q '^complete -F _charset_recode charset-recode$' "$completion" 2>/dev/null ||
  { echo "FAIL the bash completion is not installed where bash-completion looks"; exit 1; }
# Made from the help text: every command's summary is in it.
for command in detect bom to-utf8 codepage fallback; do
  summary=$("$prefix/bin/charset-recode" help "$command" | sed -n '/^$/{n;p;q}')
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$summary")" "$manual" ||
    { echo "FAIL the manual page lacks: $summary"; exit 1; }
done

cmake -S "$here/consumer" -B "$scratch/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/with-cmake" >/dev/null
mkdir "$scratch/files-cmake"
"$scratch/with-cmake/host" "$scratch/files-cmake"

flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs charsetrecode)
# shellcheck disable=SC2086
c++ -std=c++17 -o "$scratch/with-pkg-config" "$here/consumer/host.cpp" $flags
mkdir "$scratch/files-pkg-config"
LD_LIBRARY_PATH="$libdir" "$scratch/with-pkg-config" "$scratch/files-pkg-config"

cmake --build "$build" --target uninstall >"$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; exit 1; }
left=$(cd "$prefix" && find . ! -type d ! -path ./bin/other-program)
[ -z "$left" ] || { echo "FAIL uninstall left:"; echo "$left"; exit 1; }
left=$(cd "$prefix" && find . -type d \( -name CharsetRecode -o -name Tarsel \))
[ -z "$left" ] || { echo "FAIL uninstall left the project's folders:"; echo "$left"; exit 1; }
[ "$(cat "$prefix/bin/other-program")" = other ] || { echo "FAIL uninstall removed a file it did not install"; exit 1; }
echo "package: consumer built with find_package and with pkg-config, both passed; uninstalled"
