#!/usr/bin/env bash
# What the tool loads: at start-up the C library alone (and the C++ runtime
# where the build keeps it shared), never a library of the project's; and
# uchardet only once detection by content asks for it, from any thread,
# or, where it cannot be loaded, a message for each file that says why.
#   start-up-test.sh TOOL CORPUS-DIR
# UCHARDET_SONAME names uchardet as the tool loads it; CXX_RUNTIME is
# "static" where the tool holds the C++ runtime itself; NOT_UCHARDET, where
# set, is a folder with a library by that name that is not uchardet.
set -uo pipefail
tool=$(realpath "$1")
corpus=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"
export LANG=C.UTF-8 LANGUAGE= LC_ALL=
soname=${UCHARDET_SONAME:?names uchardet as the tool loads it}
koi8=$corpus/russian/KOI8-R.txt
unwanted="CharsetRecode|Tarsel|CoreInt|uchardet"
[ "${CXX_RUNTIME:-}" = static ] && unwanted="$unwanted|libstdc\+\+|libgcc_s"

# loaded COMMAND...: every object the dynamic linker loads while COMMAND
# runs, one a line; COMMAND's output in $work/out and $work/err.
loaded() {
  rm -f "$work"/ld.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' "$work"/ld.* | sort -u
  return $code
}

## linked: nothing of the project's, nor uchardet
needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
if grep -qE "$unwanted" <<<"$needed"; then fail "the tool links $needed"; else passes=$((passes + 1)); fi

## what does not detect by content loads nothing more
#  name | the tool's arguments
while IFS='|' read -r name arguments; do
  # shellcheck disable=SC2086
  objects=$(loaded "$tool" $arguments <"$koi8") || fail "$name: the tool failed: $(cat "$work/err")"
  if grep -E "$unwanted" <<<"$objects"; then
    fail "$name loads the libraries above"
  else
    passes=$((passes + 1))
  fi
done <<EOF
--version|--version
a conversion from a named charset|to-utf8 --from KOI8-R $koi8 $work/converted.txt
a conversion from a named charset, from standard input|to-utf8 --from KOI8-R - $work/piped.txt
a conversion as decided|to-utf8 $koi8 $work/decided.txt
detection as the conversion decides|detect $koi8
the mark check|bom $koi8
a language's code page|codepage ru-RU
EOF

## detection by content loads uchardet, on the thread that asks first
objects=$(loaded "$tool" detect --sample 100 -b "$koi8") || fail "detect --sample 100 failed: $(cat "$work/err")"
grep -qF "$soname" <<<"$objects" || fail "detect --sample 100 did not load $soname: $objects"
[ "$(cat "$work/out")" = KOI8-R ] || fail "detect --sample 100 answered '$(cat "$work/out")', want KOI8-R"
for i in $(seq 64); do cp "$koi8" "$work/file$i.txt"; done
answers=$("$tool" detect --sample 100 -b -j 16 "$work"/file*.txt | sort | uniq -c | tr -s ' ')
[ "$answers" = " 64 KOI8-R" ] || fail "64 files on 16 threads answered $answers"

## without uchardet: each file says why, and the rest of the tool works
mkdir "$work/broken"
: >"$work/broken/$soname"
reason="content detection needs $soname, which cannot be loaded: $work/broken/$soname: file too short"
expect "detection by content without uchardet" 1 "" \
  "^charset-recode: $koi8: $reason
charset-recode: $work/file1.txt: $reason$" -- \
  env LD_LIBRARY_PATH="$work/broken" "$tool" detect --sample 100 -j 1 "$koi8" "$work/file1.txt"
if [ -n "${NOT_UCHARDET:-}" ]; then
  expect "detection by content with a library by uchardet's name that is not uchardet" 1 "" \
    "^charset-recode: $koi8: content detection needs $soname, which has no uchardet_new$" -- \
    env LD_LIBRARY_PATH="$NOT_UCHARDET" "$tool" detect --sample 100 "$koi8"
fi
expect "a conversion from a named charset without uchardet" 0 "" '^$' -- \
  env LD_LIBRARY_PATH="$work/broken" "$tool" to-utf8 --from KOI8-R "$koi8" "$work/without.txt"
cmp -s "$work/without.txt" "$work/converted.txt" || fail "the conversion without uchardet differs"

## a thread waits for signals only where a new file could be left behind
# waiting_while OUT [RUNNER...]: converts standard input, from a FIFO held
# open, into OUT, by the tool or by RUNNER; once the tool waits for more, how
# many of its threads wait for a signal in $waiting (a sanitizer's threads
# wait for none); then ended by SIGTERM, its status in $ended. With RUNNER
# the text is long enough for the conversion to begin, its temporary file
# made.
waiting_while() {
  local out=$1
  shift
  local made=false
  [ $# -gt 0 ] && made=true || set -- "$tool"
  rm -f "$work/fifo" && mkfifo "$work/fifo"
  "$@" to-utf8 --from KOI8-R - "$out" <"$work/fifo" >/dev/null &
  local runner=$!
  exec 7>"$work/fifo"
  printf 'text' >&7
  $made && head -c 70000 /dev/zero | tr '\0' 'a' >&7
  for _ in $(seq 200); do
    grep -q pipe_read "/proc/$runner/wchan" 2>/dev/null &&
      { ! $made || ls -A "$work" | grep -q '^\.charset-recode'; } && break
    sleep 0.05
  done
  waiting=$(cat "/proc/$runner/task"/*/wchan | grep -c sigtimedwait)
  kill -TERM "$runner"
  wait "$runner"
  ended=$?
  exec 7>&-
}
#  OUT | a named temporary file | threads waiting for a signal | why
while IFS='|' read -r out named want why; do
  if [ "$named" = yes ]; then
    if [ -z "${TARSEL_IO_SEAMS:-}" ] || [ -z "${TARSEL_IO_SEAMS_TOOL:-}" ]; then
      echo "SKIP a named new file: TARSEL_IO_SEAMS and TARSEL_IO_SEAMS_TOOL name no test build of the host layer"
      continue
    fi
    waiting_while "$out" env LD_LIBRARY_PATH="$TARSEL_IO_SEAMS" TARSEL_IO_NO_TMPFILE=1 "$TARSEL_IO_SEAMS_TOOL"
  else
    waiting_while "$out"
  fi
  [ "$waiting" -eq "$want" ] || fail "into $out $waiting of the tool's threads wait for a signal, want $want: $why"
  [ "$ended" -eq 143 ] || fail "into $out SIGTERM ended the tool with $ended, want 143"
  [ "$out" = - ] || [ ! -e "$out" ] || fail "into $out SIGTERM left OUT"
  [ -z "$(ls -A "$work" | grep '^\.charset-recode')" ] || fail "into $out SIGTERM left $(ls -A "$work" | grep '^\.charset-recode')"
done <<EOF
-|no|0|nothing to remove, a signal ends it as any program
$work/new.txt|no|0|a nameless new file goes with the process: a signal ends it as any program
$work/named.txt|yes|1|to remove the new file's temporary name
EOF
for _ in $(seq 20); do cat "$koi8"; done >"$work/large.txt"
expect "into standard output past the file-size limit" 1 "" \
  "^charset-recode: $work/large.txt: Write '-' failed: File too large; standard output holds the text before it$" -- \
  sh -c 'ulimit -f 1; exec "$@" >"$0"' "$work/limited.txt" "$tool" to-utf8 --from KOI8-R "$work/large.txt"

finish start-up
