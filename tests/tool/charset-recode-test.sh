#!/usr/bin/env bash
# The tool's command lines, outputs and exit statuses.
#   charset-recode-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"

printf '\xff\xfeA\x00=\xd8\x00\xde' >"$work/le.txt"
printf 'A\x00B\x00' >"$work/plain16.txt"
printf '\xfe\xff\x00A' >"$work/be.txt"
printf '\xff\xfeA\x00B\x00\x00\xdcC\x00' >"$work/broken.txt"
: >"$work/empty.txt"
newline="$work/new
line.txt"
cp "$corpus/russian/KOI8-R.txt" "$newline"

leftovers() { find "$work" -name '.*.*' -newer "$work/empty.txt" | head -1; }

export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

## detect
expect "detect keeps the order of the arguments" 0 \
  "$corpus/russian/KOI8-R.txt: KOI8-R
$corpus/japanese/SHIFT_JIS.txt: CP932
$work/empty.txt: ASCII
$corpus/english/ASCII.txt: ASCII" '^$' -- \
  "$tool" detect -j 3 "$corpus/russian/KOI8-R.txt" "$corpus/japanese/SHIFT_JIS.txt" "$work/empty.txt" \
  "$corpus/english/ASCII.txt"
expect "detect with one thread" 0 "$corpus/greek/ISO-8859-7.txt: WINDOWS-1253" '^$' -- \
  "$tool" detect -j 1 "$corpus/greek/ISO-8859-7.txt"
expect "detect goes on past a failing file, naming its path once" 1 \
  "$corpus/russian/KOI8-R.txt: KOI8-R
$corpus/greek/UTF-8.txt: UTF-8" "^charset-recode: Cannot open '$work/missing': No such file or directory\$" -- \
  "$tool" detect "$corpus/russian/KOI8-R.txt" "$work/missing" "$corpus/greek/UTF-8.txt"
expect "detect a directory" 1 "" "^charset-recode: Cannot open '$work': Is a directory\$" -- "$tool" detect "$work"
printf '\x80\x81\x82\x83\x84' >"$work/binary.txt"
expect "detect with no answer says so, the user's language aside" 0 "$work/binary.txt: unknown" '^$' -- "$tool" detect "$work/binary.txt"
expect "detect --sample 100 gives the library's answer, its fallback included" 0 "$work/empty.txt: CP1251" '^$' -- \
  "$tool" detect --sample 100 "$work/empty.txt"
LANGUAGE=hi_IN expect "detect --sample 100 with no answer" 0 "$work/empty.txt: unknown" '^$' -- \
  "$tool" detect --sample 100 "$work/empty.txt"
expect "detect --brief" 0 "KOI8-R
CP932" '^$' -- "$tool" detect -b "$corpus/russian/KOI8-R.txt" "$corpus/japanese/SHIFT_JIS.txt"
expect "detect - reads standard input" 0 "-: KOI8-R" '^$' -- \
  sh -c '"$1" detect - <"$2"' sh "$tool" "$corpus/russian/KOI8-R.txt"
expect "detect without FILE reads standard input that is no terminal" 0 "CP932" '^$' -- \
  sh -c 'cat "$2" | "$1" detect -b' sh "$tool" "$corpus/japanese/SHIFT_JIS.txt"
expect "detect --sample all judges the whole file, as uchardet does" 0 \
  "$corpus/first-100-bytes/ASCII.txt: $(uchardet "$corpus/first-100-bytes/ASCII.txt")" '^$' -- \
  "$tool" detect --sample all "$corpus/first-100-bytes/ASCII.txt"
expect "detect --sample 100 is the default" 0 "ASCII" '^$' -- \
  sh -c '"$1" detect -b --sample=100 - <"$2"' sh "$tool" "$corpus/first-100-bytes/ASCII.txt"
expect "detect quotes a newline in a name" 0 "'$work/new'\$'\\n''line.txt': KOI8-R" '^$' -- "$tool" detect "$newline"
expect "detect quotes it in a message too" 1 "" "^charset-recode: Cannot open '$work/gone'\\\$'\\\\n''x': No such" -- \
  "$tool" detect "$work/gone
x"

## bom
expect "bom" 0 "$work/le.txt: UTF-16LE
$work/be.txt: UTF-16BE
$work/plain16.txt: none" '^$' -- "$tool" bom "$work/le.txt" "$work/be.txt" "$work/plain16.txt"
expect "bom --brief of standard input" 0 "UTF-16BE" '^$' -- sh -c '"$1" bom -b <"$2"' sh "$tool" "$work/be.txt"
expect "bom of a missing file" 1 "" "^charset-recode: Cannot open '$work/missing'" -- "$tool" bom "$work/missing"

## codepage
expect "codepage" 0 "ru-RU: 1251
zh-Hant: 950
hi-IN: 0
xx: unknown" '^$' -- "$tool" codepage ru-RU zh-Hant hi-IN xx
expect "codepage brings tags to the table's spelling" 0 "1252
1252
1251
1250" '^$' -- "$tool" codepage -b EN-us en_US ru_RU sr_latn_rs

## fallback
expect "fallback" 0 "CP1251" '^$' -- "$tool" fallback
LANGUAGE= LANG=C expect "fallback without a language" 0 "unknown" '^$' -- "$tool" fallback
LANGUAGE= LANG=de_DE.UTF-8 expect "fallback is the legacy code page in a UTF-8 locale" 0 "CP1252" '^$' -- "$tool" fallback

## to-utf8 of UTF-16, as the library converts it: behind a mark, which it always writes
expect "to-utf8" 0 "" '^$' -- "$tool" to-utf8 --mark "$work/le.txt" "$work/le-utf8.txt"
check "to-utf8 wrote" "$work/le-utf8.txt" efbbbf41f09f9880
expect "to-utf8 of invalid UTF-16 names where its sequence begins and keeps OUT" 1 "" \
  "^charset-recode: $work/broken.txt: invalid UTF-16LE sequence at byte 6; $work/le-utf8.txt was left unchanged\$" -- \
  "$tool" to-utf8 --mark "$work/broken.txt" "$work/le-utf8.txt"
check "to-utf8 left OUT" "$work/le-utf8.txt" efbbbf41f09f9880
printf '\xff\xfeA\x00\x00\xd8B\x00' >"$work/broken-pair.txt"
expect "to-utf8 names the lead of a broken pair, not the unit after it" 1 "" \
  "^charset-recode: $work/broken-pair.txt: invalid UTF-16LE sequence at byte 4; $work/out.txt was not created\$" -- \
  "$tool" to-utf8 --mark "$work/broken-pair.txt" "$work/out.txt"
expect "to-utf8 of invalid UTF-16 through iconv, with --no-mark" 1 "" \
  "^charset-recode: $work/broken.txt: invalid UTF-16LE sequence at byte 6; $work/le-utf8.txt was left unchanged\$" -- \
  "$tool" to-utf8 --no-mark "$work/broken.txt" "$work/le-utf8.txt"
printf '\xff\xfeA\x00B' >"$work/odd.txt"
expect "to-utf8 reports the odd last byte it ignores" 0 "" \
  "^charset-recode: $work/odd.txt: ignored the lone last byte of its UTF-16 text\$" -- \
  "$tool" to-utf8 --mark "$work/odd.txt" "$work/odd-utf8.txt"
check "to-utf8 of an odd length" "$work/odd-utf8.txt" efbbbf41
expect "to-utf8 onto itself converts it in place" 0 "" '^$' -- "$tool" to-utf8 --mark "$work/le.txt" "$work/le.txt"
check "to-utf8 onto itself" "$work/le.txt" efbbbf41f09f9880
expect "to-utf8 into a full device" 1 "" \
  "^charset-recode: $corpus/russian/KOI8-R.txt: Write '/dev/full' failed: No space left on device; nothing was written to /dev/full\$" -- \
  "$tool" to-utf8 "$corpus/russian/KOI8-R.txt" /dev/full
expect "to-utf8 from a missing file" 1 "" "^charset-recode: Cannot open '$work/missing': No such file or directory\$" -- \
  "$tool" to-utf8 "$work/missing" "$work/x"

## to-utf8 of any encoding: each corpus file, detected and named
for file in "$corpus"/*/*.txt; do
  label=$(basename "$file" .txt)
  [ "$(basename "$(dirname "$file")")" = first-100-bytes ] && continue
  want=$(iconv -f "$label" -t UTF-8 "$file" | hex)
  "$tool" to-utf8 --from "$label" "$file" "$work/named.txt" && check "to-utf8 --from $label" "$work/named.txt" "$want"
  if [ "$("$tool" detect -b --sample all "$file")" = "$label" ]; then
    "$tool" to-utf8 "$file" "$work/detected.txt" && check "to-utf8 of $file, detected" "$work/detected.txt" "$want"
  fi
done
expect "to-utf8 --from a name of the library's own" 0 "" '^$' -- sh -c \
  'printf "\260\241" | "$1" to-utf8 --from KOREAN - "$2"' sh "$tool" "$work/korean.txt"
check "to-utf8 --from KOREAN" "$work/korean.txt" eab080
expect "to-utf8 --from an unknown charset" 1 "" \
  "^charset-recode: $work/le-utf8.txt: Cannot convert from NO-SUCH: iconv has no converter for it; $work/out.txt was not created\$" -- \
  "$tool" to-utf8 --from NO-SUCH "$work/le-utf8.txt" "$work/out.txt"
printf 'plain ASCII text\n' >"$work/ascii.txt"
expect "to-utf8 of ASCII copies it" 0 "" '^$' -- "$tool" to-utf8 "$work/ascii.txt" "$work/ascii-utf8.txt"
check "to-utf8 of ASCII" "$work/ascii-utf8.txt" "$(hex <"$work/ascii.txt")"
printf '\xef\xbb\xbfmarked' >"$work/marked.txt"
expect "to-utf8 --mark keeps one mark" 0 "" '^$' -- "$tool" to-utf8 --mark "$work/marked.txt" "$work/marked-utf8.txt"
check "to-utf8 of UTF-8 with a mark" "$work/marked-utf8.txt" efbbbf6d61726b6564
expect "to-utf8 --no-mark to standard output" 0 "marked" '^$' -- "$tool" to-utf8 --no-mark "$work/marked.txt"
printf '\xff\xfe\x00\x00A\x00\x00\x00' >"$work/utf32.txt"
expect "to-utf8 of UTF-32 by its mark" 0 "" '^$' -- "$tool" to-utf8 "$work/utf32.txt" "$work/utf32-utf8.txt"
check "to-utf8 of UTF-32" "$work/utf32-utf8.txt" 41
printf '\x80\x81\x82\x83\x84' >"$work/binary.txt"
LANGUAGE=ru_RU expect "to-utf8 never converts by the language fallback" 1 "" \
  "^charset-recode: $work/binary.txt: cannot tell .* \\(5 non-ASCII bytes\\); name it with --from [^ ]+ or --from [^ ]+; $work/binary-utf8.txt was not created\$" -- \
  "$tool" to-utf8 "$work/binary.txt" "$work/binary-utf8.txt"
printf '\x04\x1f\x04\x40\x00 \x00A' >"$work/be-unmarked.txt"
expect "to-utf8 of UTF-16 without a mark, by its zero bytes" 0 "" '^$' -- "$tool" to-utf8 "$work/be-unmarked.txt" "$work/be-unmarked-utf8.txt"
check "to-utf8 of unmarked UTF-16BE" "$work/be-unmarked-utf8.txt" d09fd1802041
printf 'a\x00\x00b' >"$work/zeros.txt"
expect "to-utf8 of zero bytes on both sides" 1 "" "^charset-recode: $work/zeros.txt: cannot tell UTF-16LE from UTF-16BE \\(both read as text\\); name it with --from UTF-16LE or --from UTF-16BE; " -- \
  "$tool" to-utf8 "$work/zeros.txt" "$work/zeros-utf8.txt"
expect "to-utf8 of an empty file is empty" 0 "" '^$' -- "$tool" to-utf8 "$work/empty.txt" "$work/empty-utf8.txt"
check "to-utf8 of an empty file" "$work/empty-utf8.txt" ""
echo "the old text" >"$work/kept.txt"
printf 'ab\x81\x20c' >"$work/bad-sjis.txt"
expect "to-utf8 of invalid input leaves OUT as it was" 1 "" \
  "^charset-recode: $work/bad-sjis.txt: invalid SHIFT_JIS sequence at byte 2; $work/kept.txt was left unchanged\$" -- \
  "$tool" to-utf8 --from SHIFT_JIS "$work/bad-sjis.txt" "$work/kept.txt"
printf 'ab\x82' >"$work/cut-sjis.txt"
expect "to-utf8 of a cut sequence" 1 "" "^charset-recode: $work/cut-sjis.txt: incomplete SHIFT_JIS sequence at byte 2; " -- \
  "$tool" to-utf8 --from SHIFT_JIS "$work/cut-sjis.txt" "$work/kept.txt"
head -c 300000 /dev/zero | tr '\0' 'a' >"$work/large.txt"
expect "to-utf8 past a file-size limit leaves OUT as it was" 1 "" \
  "^charset-recode: $work/large.txt: Write '$work/kept.txt' failed: File too large; $work/kept.txt was left unchanged\$" -- \
  sh -c 'ulimit -f 100; exec "$@"' sh "$tool" to-utf8 "$work/large.txt" "$work/kept.txt"
check "OUT after the failures" "$work/kept.txt" "$(hex <<<"the old text")"
[ -z "$(leftovers)" ] || { echo "FAIL a temporary file was left: $(leftovers)"; failures=$((failures + 1)); }
ln -s kept.txt "$work/link.txt"
expect "to-utf8 onto a link replaces the file it points to" 0 "" '^$' -- "$tool" to-utf8 "$work/ascii.txt" "$work/link.txt"
[ -L "$work/link.txt" ] || { echo "FAIL the link was replaced"; failures=$((failures + 1)); }
check "to-utf8 onto a link" "$work/kept.txt" "$(hex <"$work/ascii.txt")"

## to-utf8 of what can be read only once
mkfifo "$work/fifo"
# A writer that gives up, should the tool never open the FIFO.
(timeout 20 bash -c 'printf "\xff\xfeA\x00\x00\xdc" >"$1"' sh "$work/fifo" &)
expect "to-utf8 from a FIFO reads it once" 1 "A" \
  "^charset-recode: $work/fifo: invalid UTF-16LE sequence at byte 4; standard output holds the text before it\$" -- \
  timeout 10 "$tool" to-utf8 "$work/fifo"
expect "to-utf8 from standard input keeps the bytes detection saw" 0 "" '^$' -- \
  sh -c 'cat "$2" | "$1" to-utf8 - "$3"' sh "$tool" "$corpus/russian/KOI8-R.txt" "$work/piped.txt"
check "to-utf8 from a pipe" "$work/piped.txt" "$(iconv -f KOI8-R -t UTF-8 "$corpus/russian/KOI8-R.txt" | hex)"

## to-utf8 interrupted: OUT as it was, no temporary file left
for signal in INT TERM; do
  echo "the old text" >"$work/kept.txt"
  rm -f "$work/slow"
  mkfifo "$work/slow"
  env --default-signal="$signal" "$tool" to-utf8 --from UTF-8 "$work/slow" "$work/kept.txt" 2>/dev/null &
  pid=$!
  exec 3<>"$work/slow" # read and write: it opens without waiting for the tool
  printf 'half of it' >&3
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -n "$(leftovers)" ] && break; sleep 0.1; done
  kill -"$signal" "$pid"
  wait "$pid"
  code=$?
  exec 3>&-
  [ "$code" -gt 128 ] || { echo "FAIL SIG$signal did not end the conversion ($code)"; failures=$((failures + 1)); }
  check "OUT after SIG$signal" "$work/kept.txt" "$(hex <<<"the old text")"
  [ -z "$(leftovers)" ] || { echo "FAIL SIG$signal left $(leftovers)"; failures=$((failures + 1)); }
done

## to-utf8 --in-place
mkdir "$work/many"
cp "$corpus/russian/KOI8-R.txt" "$work/many/koi8.txt"
chmod 640 "$work/many/koi8.txt"
cp "$corpus/greek/UTF-8.txt" "$work/many/utf8.txt"
cp "$work/marked.txt" "$work/many/marked.txt"
cp "$work/bad-sjis.txt" "$work/many/bad.txt"
touch -d 2020-01-01 "$work/many/utf8.txt" "$work/many/marked.txt"
expect "to-utf8 --in-place goes on past a failing file" 1 "" \
  "^charset-recode: $work/many/bad.txt: invalid SHIFT_JIS sequence at byte 2; $work/many/bad.txt was left unchanged\$" -- \
  "$tool" to-utf8 --in-place -j 2 --from SHIFT_JIS "$work/many/bad.txt"
cp "$work/binary.txt" "$work/many/noise.txt"
expect "to-utf8 --in-place converts each file it can, the UTF-8 ones left alone" 1 "" \
  "^charset-recode: $work/many/noise.txt: cannot tell .* \\(5 non-ASCII bytes\\); name it with --from [^ ]+ or --from [^ ]+; $work/many/noise.txt was left unchanged
charset-recode: 1 converted, 2 already UTF-8, 1 refused\$" -- \
  "$tool" to-utf8 --in-place -j 3 "$work/many/koi8.txt" "$work/many/noise.txt" "$work/many/utf8.txt" "$work/many/marked.txt"
check "--in-place left noise.txt" "$work/many/noise.txt" 8081828384
check "to-utf8 --in-place of KOI8-R" "$work/many/koi8.txt" "$(iconv -f KOI8-R -t UTF-8 "$corpus/russian/KOI8-R.txt" | hex)"
[ "$(stat -c %a "$work/many/koi8.txt")" = 640 ] || { echo "FAIL --in-place lost the permissions"; failures=$((failures + 1)); }
[ -z "$(find "$work/many" -newer "$work/empty.txt" -name '*utf8.txt' -o -newer "$work/empty.txt" -name marked.txt)" ] ||
  { echo "FAIL --in-place touched a UTF-8 file"; failures=$((failures + 1)); }
check "--in-place left bad.txt" "$work/many/bad.txt" 6162812063
# ASCII as far as detection looks, then a byte that is no UTF-8: not UTF-8 after all.
{ head -c 70000 /dev/zero | tr '\0' 'a'; printf '\xff'; } >"$work/late.txt"
cp "$work/late.txt" "$work/late.before"
expect "to-utf8 --in-place judges all of a file whose head is ASCII" 1 "" \
  "^charset-recode: $work/late.txt: no charset reads it as plausible text: .*; $work/late.txt was left unchanged\$" -- \
  "$tool" to-utf8 --in-place "$work/late.txt"
cmp -s "$work/late.txt" "$work/late.before" || { echo "FAIL --in-place changed late.txt"; failures=$((failures + 1)); }
[ "$(ls -A "$work/many" | wc -l)" = 5 ] || { echo "FAIL --in-place left files behind: $(ls -A "$work/many")"; failures=$((failures + 1)); }

## the command line
expect "no command" 2 "" "^charset-recode: no command given; the commands are detect, bom, to-utf8, codepage, fallback and help; type 'charset-recode help'\$" -- "$tool"
expect "an unknown command is named" 2 "" "^charset-recode: unknown command 'frobnicate'; the commands are " -- "$tool" frobnicate
expect "help" 0 "$("$tool" --help)" '^$' -- "$tool" help
expect "help of a command" 0 "$("$tool" detect --help)" '^$' -- "$tool" help detect
expect "help of no command" 2 "" "^charset-recode: no command 'nope'; the commands are " -- "$tool" help nope
# script(1) runs it on a terminal of its own, where the machine has them.
if script -qec true /dev/null >/dev/null 2>&1; then
  cr=$'\r'
  expect "detect without files from a terminal" 0 "charset-recode: detect: no FILE given; name one, or - for standard input$cr
exit 2$cr" '^$' -- script -qec "sh -c '\"$tool\" detect; echo exit \$?'" /dev/null
else
  echo "SKIP detect without files from a terminal: no pseudo-terminal here"
fi
expect "a file that begins with -" 2 "" \
  "^charset-recode: detect: unknown option '-d' in '-dash.txt'; type 'charset-recode help detect'; to name a file that begins with -, type 'charset-recode detect -- -dash.txt'\$" -- \
  "$tool" detect -dash.txt
printf 'x' >"$work/-dash.txt"
expect "-- ends the options" 0 "-dash.txt: ASCII" '^$' -- sh -c 'cd "$2" && "$1" detect -- -dash.txt' sh "$tool" "$work"
expect "detect -j 0" 2 "" "^charset-recode: detect: -j takes a number from 1 to 1024, not '0'; type 'charset-recode help detect'\$" -- \
  "$tool" detect -j 0 "$work/le.txt"
expect "to-utf8 with three arguments" 2 "" "^charset-recode: to-utf8 takes IN and, if you like, OUT; " -- \
  "$tool" to-utf8 a b c
expect "codepage of an empty tag" 2 "" "^charset-recode: codepage: an empty TAG; type a language tag" -- "$tool" codepage ""
expect "--version" 0 "charset-recode 1.0.0" '^$' -- "$tool" --version
expect "--version with an argument" 2 "" "^charset-recode: --version takes no arguments; type 'charset-recode --version'\$" -- \
  "$tool" --version x
expect "--version -v names the kernels' paths" 0 "charset-recode 1.0.0
kernel paths: UTF-16 decoder scalar, UTF-8 check scalar" '^$' -- env CHARSETRECODE_PATH=scalar "$tool" --version -v
expect "--version -v with an argument" 2 "" "^charset-recode: --version takes no arguments" -- "$tool" --version -v x
printf '\xff\xfeh\x00i\x00' >"$work/kernel.txt"
expect "to-utf8 -v names the path that decoded" 0 "" \
  "^$work/kernel.txt: UTF-16LE \\(mark\\) -> UTF-8 \\[UTF-16 decoder scalar\\]\$" -- \
  env CHARSETRECODE_PATH=scalar "$tool" to-utf8 -v "$work/kernel.txt" "$work/kernel.out"
for command in detect bom to-utf8 codepage fallback; do
  help=$("$tool" "$command" --help)
  grep -q "^Usage: charset-recode $command" <<<"$help" && grep -q "^Example: " <<<"$help" &&
    ! grep -qE "REQUIRED|UINT|TEXT:" <<<"$help" ||
    { echo "FAIL $command --help: $help"; failures=$((failures + 1)); }
done

finish tool
