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
for command in detect bom to-utf8 list codepage fallback; do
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

# The C example of docs/library.md, as it is there, built with the C compiler
# against the installed header and libraries, and run, with and without
# AddressSanitizer (its leak check too): what it says of a KOI8-R letter,
# and the UTF-8 it writes, which iconv would write.
examples="$here/../../examples"
sed -n '/^<!-- the C example/,/^```$/p' "$here/../../docs/library.md" | sed '1,2d;$d' >"$scratch/decide-and-convert.c"
grep -q 'charsetrecode_convert_file' "$scratch/decide-and-convert.c" || { echo "FAIL no C example found in docs/library.md"; exit 1; }
for build_kind in plain address; do
  sanitize=()
  [ "$build_kind" = address ] && sanitize=(-fsanitize=address -fno-omit-frame-pointer)
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Wextra -pedantic -Werror "${sanitize[@]}" -o "$scratch/c-$build_kind" \
    "$scratch/decide-and-convert.c" $flags
  said=$(cd "$examples" && LD_LIBRARY_PATH="$libdir" "$scratch/c-$build_kind" letter-ru.koi8-r.txt "$scratch/letter.txt")
  expected="letter-ru.koi8-r.txt: KOI8-R (content, Russian, margin "*" bits)
letter-ru.koi8-r.txt: written as UTF-8 to $scratch/letter.txt"
  # shellcheck disable=SC2053
  [[ $said == $expected ]] || { echo "FAIL the C example ($build_kind) said: $said"; exit 1; }
  cmp -s "$scratch/letter.txt" <(iconv -f KOI8-R -t UTF-8 "$examples/letter-ru.koi8-r.txt") ||
    { echo "FAIL the C example ($build_kind) wrote other UTF-8 than iconv's"; exit 1; }
  # Binary data: no answer, the reason, and a failure.
  if said=$(cd "$examples" && LD_LIBRARY_PATH="$libdir" "$scratch/c-$build_kind" noise.bin "$scratch/noise.txt" 2>&1); then
    echo "FAIL the C example ($build_kind) converted binary data"; exit 1
  fi
  grep -q '^noise.bin: no answer: binary data' <<<"$said" || { echo "FAIL the C example ($build_kind) said: $said"; exit 1; }
  ! grep -q 'Sanitizer' <<<"$said" || { echo "FAIL the C example ($build_kind): $said"; exit 1; }
done

cmake --build "$build" --target uninstall >"$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; exit 1; }
left=$(cd "$prefix" && find . ! -type d ! -path ./bin/other-program)
[ -z "$left" ] || { echo "FAIL uninstall left:"; echo "$left"; exit 1; }
left=$(cd "$prefix" && find . -type d \( -name CharsetRecode -o -name Tarsel \))
[ -z "$left" ] || { echo "FAIL uninstall left the project's folders:"; echo "$left"; exit 1; }
[ "$(cat "$prefix/bin/other-program")" = other ] || { echo "FAIL uninstall removed a file it did not install"; exit 1; }
echo "package: consumer built with find_package and with pkg-config, the C example with cc, all passed; uninstalled"
