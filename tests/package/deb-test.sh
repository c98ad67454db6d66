#!/usr/bin/env bash
# Builds the Debian packages, installs them with dpkg, runs the installed
# tool from /usr/bin and builds a host program against /usr with
# find_package and with pkg-config; then removes the packages again, on
# every way out. Needs root and dpkg: skipped (exit 77) without them, and
# when any of the packages is installed already, which it would replace.
#   deb-test.sh SOURCE-DIR
set -euo pipefail
source=$1
here="$(cd "$(dirname "$0")" && pwd)"
packages=(python3-charsetrecode charset-recode libcharsetrecode-dev libcharsetrecode1 libtarsel.io1 libcoreint1)

skip() { echo "package: skipped: $*"; exit 77; }
# Known to dpkg in any state but gone (unpacked, configured, config files left).
present() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) || return 1
  [ -n "$status" ] && [ "$status" != not-installed ]
}
[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
command -v dpkg >/dev/null || skip "no dpkg on this machine"
for package in "${packages[@]}"; do
  ! present "$package" || skip "$package is installed already; the test would replace it"
done

scratch=$(mktemp -d)
# dpkg, waiting while another one holds its lock (apt on the same machine).
dpkg_locked() {
  for _ in $(seq 120); do
    dpkg "$@" >"$scratch/dpkg.log" 2>&1 && return 0
    grep -q 'dpkg frontend lock\|dpkg status database is locked' "$scratch/dpkg.log" || return 1
    sleep 1
  done
  return 1
}
cleanup() {
  dpkg_locked --purge "${packages[@]}" || cat "$scratch/dpkg.log"
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL $*"; exit 1; }

"$source/scripts/package" "$scratch/packages" >"$scratch/package.log" 2>&1 ||
  { cat "$scratch/package.log"; fail "scripts/package"; }

# Every file the install rules install is in one of the packages: a file of
# a component no package takes would be lost from them unnoticed.
DESTDIR="$scratch/staged" cmake --install "$source/build-package" >/dev/null
installed=$(cd "$scratch/staged" && find . ! -type d | sed 's/^\.//' | sort)
packaged=$(for deb in "$scratch"/packages/*.deb; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
  grep -v '/$' | sed 's/^\.//; s/\.gz$//' | grep -v '^/usr/share/doc/' | sort)
missing=$(comm -23 <(grep -v '^/usr/share/doc/' <<<"$installed") <(echo "$packaged"))
[ -z "$missing" ] || fail "installed but in no package: $missing"

dpkg_locked -i "$scratch"/packages/*.deb || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }

# Dependencies come from dpkg-shlibdeps, and each other's exact version.
depends=$(dpkg-query -W -f='${Depends}' libcharsetrecode1)
for wanted in "libuchardet0" "libstdc++6" "libtarsel.io1 (= 1.0.0)" "libcoreint1 (= 1.0.0)"; do
  grep -qF "$wanted" <<<"$depends" || fail "libcharsetrecode1 does not depend on $wanted: $depends"
done

libdir=$(dirname "$(dpkg -L libcharsetrecode1 | grep '/libCharsetRecode\.so\.1$')")
for binary in /usr/bin/charset-recode "$libdir"/libCharsetRecode.so.1 "$libdir"/libTarsel.io.so.1 "$libdir"/libCoreInt.so.1; do
  [ -f "$binary" ] || fail "$binary is not installed"
  ! readelf -d "$binary" | grep -E 'RPATH|RUNPATH' || fail "$binary carries a search path"
done
# dpkg's trigger brought the dynamic linker's cache up to date.
for library in libCharsetRecode.so.1 libTarsel.io.so.1 libCoreInt.so.1; do
  ldconfig -p | grep -q "^[[:space:]]*$library " || fail "$library is not in the dynamic linker's cache"
done
# The tool holds the project's libraries and the C++ runtime, and loads
# uchardet only for detection by content: its package depends on uchardet
# all the same, and on none of the library packages.
tool_depends=$(dpkg-query -W -f='${Depends}' charset-recode)
grep -qF "libuchardet0" <<<"$tool_depends" || fail "charset-recode does not depend on libuchardet0: $tool_depends"
! grep -qE 'libcharsetrecode1|libtarsel|libcoreint1|libstdc' <<<"$tool_depends" ||
  fail "charset-recode depends on a library it holds: $tool_depends"
needed=$(readelf -d /usr/bin/charset-recode | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
! grep -E 'CharsetRecode|Tarsel|CoreInt|uchardet|stdc' <<<"$needed" ||
  fail "the installed tool links $(echo "$needed")"
[ "$(/usr/bin/charset-recode detect -b "$source/examples/letter-ru.koi8-r.txt")" = KOI8-R ] ||
  fail "the installed tool does not detect a KOI8-R file"
[ "$(/usr/bin/charset-recode detect --sample 100 -b "$source/examples/letter-ru.koi8-r.txt")" = KOI8-R ] ||
  fail "the installed tool does not detect a KOI8-R file through uchardet"
[ "$(/usr/bin/charset-recode codepage -b ru-RU)" = 1251 ] || fail "the installed tool's codepage"
zgrep -q '^\.SH NAME' /usr/share/man/man1/charset-recode.1.gz || fail "the manual page is not installed"
# tool/ installs into the tool's package by default, later files too.
dpkg -L charset-recode | grep -qx /usr/share/bash-completion/completions/charset-recode ||
  fail "the bash completion is not in the tool's package"
# Debian's Python imports the installed package, from outside the source
# tree, and it loads the installed library.
module=$(dpkg -L python3-charsetrecode | grep '/_charsetrecode\..*\.so$')
! readelf -d "$module" | grep -E 'RPATH|RUNPATH' || fail "$module carries a search path"
answer=$(cd / && /usr/bin/python3 -c 'import charsetrecode, sys; print(charsetrecode.detect(open(sys.argv[1], "rb").read())["encoding"])' \
  "$source/examples/letter-ru.koi8-r.txt") || fail "Debian's Python does not import the installed charsetrecode"
[ "$answer" = KOI8-R ] || fail "the installed Python package answers '$answer' for a KOI8-R file"
for package in "${packages[@]}"; do
  grep -q '^License: Expat' "/usr/share/doc/$package/copyright" || fail "$package has no copyright file"
  zgrep -q '^charsetrecode (1.0.0)' "/usr/share/doc/$package/changelog.gz" || fail "$package has no changelog"
done

cmake -S "$here/consumer" -B "$scratch/with-cmake" >"$scratch/consumer.log" 2>&1 &&
  cmake --build "$scratch/with-cmake" >>"$scratch/consumer.log" 2>&1 ||
  { cat "$scratch/consumer.log"; fail "the find_package consumer does not build against /usr"; }
mkdir "$scratch/files-cmake"
"$scratch/with-cmake/host" "$scratch/files-cmake"

flags=$(pkg-config --cflags --libs charsetrecode)
# utfcpp's own folder is among them, not only the links Debian adds to
# /usr/include beside it.
utf8cpp=no
for flag in $(pkg-config --cflags-only-I charsetrecode); do
  [ "${flag#-I}" != /usr/include ] && [ -f "${flag#-I}/utf8/checked.h" ] && utf8cpp=yes
done
[ $utf8cpp = yes ] || fail "the .pc file gives no include path for utfcpp: $flags"
# shellcheck disable=SC2086
c++ -std=c++17 -o "$scratch/with-pkg-config" "$here/consumer/host.cpp" $flags
mkdir "$scratch/files-pkg-config"
"$scratch/with-pkg-config" "$scratch/files-pkg-config"

# The C header is the -dev package's, and the C example of docs/library.md builds
# against /usr with the C compiler and pkg-config alone.
dpkg -L libcharsetrecode-dev | grep -qx /usr/include/CharsetRecode/charsetrecode.h ||
  fail "the C header is not in libcharsetrecode-dev"
sed -n '/^<!-- the C example/,/^```$/p' "$source/docs/library.md" | sed '1,2d;$d' >"$scratch/decide-and-convert.c"
# shellcheck disable=SC2086
cc -std=c99 -o "$scratch/decide-and-convert" "$scratch/decide-and-convert.c" $flags ||
  fail "the C example does not build against /usr"
(cd "$source/examples" && "$scratch/decide-and-convert" letter-ru.koi8-r.txt "$scratch/letter.txt") | grep -q '^letter-ru.koi8-r.txt: KOI8-R (content, Russian' ||
  fail "the C example built against /usr does not decide a KOI8-R file"

dpkg_locked --purge "${packages[@]}" || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
for package in "${packages[@]}"; do
  ! present "$package" || fail "$package stayed on the machine"
done
echo "package: built, installed, run, built against with find_package and pkg-config, removed"
