#!/usr/bin/env bash
# The tool's command lines, outputs and exit statuses.
#   charset-recode-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# expect NAME STATUS STDOUT STDERR-PATTERN -- COMMAND...
expect() {
  local name=$1 status=$2 stdout=$3 stderr=$4
  shift 5
  local out err code
  out=$("$@" 2>"$work/stderr")
  code=$?
  err=$(cat "$work/stderr")
  if [ "$code" != "$status" ] || [ "$out" != "$stdout" ] || ! grep -qE -- "$stderr" <<<"$err"; then
    echo "FAIL $name: status $code (want $status)"
    echo "  stdout: $out"
    echo "  want:   $stdout"
    echo "  stderr: $err"
    echo "  want:   /$stderr/"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
  if grep -qiE 'terminate called|Aborted|stack trace|0x[0-9a-f]{12}' <<<"$err"; then
    echo "FAIL $name: the tool crashed or printed a trace: $err"
    failures=$((failures + 1))
  fi
}

printf '\xff\xfeA\x00=\xd8\x00\xde' >"$work/le.txt"
printf 'A\x00B\x00' >"$work/plain16.txt"
printf '\xfe\xff\x00A' >"$work/be.txt"
printf '\xff\xfeA\x00B\x00\x00\xdcC\x00' >"$work/broken.txt"
: >"$work/empty.txt"

export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

expect "detect keeps the order of the arguments" 0 \
  "$corpus/russian/KOI8-R.txt: KOI8-R
$corpus/japanese/SHIFT_JIS.txt: SHIFT_JIS
$work/empty.txt: CP1251
$corpus/english/ASCII.txt: ASCII" '^$' -- \
  "$tool" detect -j 3 "$corpus/russian/KOI8-R.txt" "$corpus/japanese/SHIFT_JIS.txt" "$work/empty.txt" \
  "$corpus/english/ASCII.txt"
expect "detect with one thread" 0 "$corpus/greek/ISO-8859-7.txt: ISO-8859-7" '^$' -- \
  "$tool" detect -j 1 "$corpus/greek/ISO-8859-7.txt"
expect "detect goes on past a failing file" 1 \
  "$corpus/russian/KOI8-R.txt: KOI8-R
$corpus/greek/UTF-8.txt: UTF-8" "^charset-recode: $work/missing: Cannot open '$work/missing': No such file or directory\$" -- \
  "$tool" detect "$corpus/russian/KOI8-R.txt" "$work/missing" "$corpus/greek/UTF-8.txt"
expect "detect a directory" 1 "" "^charset-recode: $work: .*Is a directory" -- "$tool" detect "$work"
LANGUAGE=hi_IN expect "detect with no answer" 0 "$work/empty.txt: unknown" '^$' -- "$tool" detect "$work/empty.txt"

expect "bom" 0 "$work/le.txt: UTF-16LE
$work/be.txt: UTF-16BE
$work/plain16.txt: none" '^$' -- "$tool" bom "$work/le.txt" "$work/be.txt" "$work/plain16.txt"
expect "bom of a missing file" 1 "" "^charset-recode: $work/missing: Cannot open" -- "$tool" bom "$work/missing"

expect "codepage" 0 "ru-RU: 1251
zh-Hant: 950
hi-IN: 0
xx: unknown" '^$' -- "$tool" codepage ru-RU zh-Hant hi-IN xx

expect "fallback" 0 "CP1251" '^$' -- "$tool" fallback
LANGUAGE= LANG=C expect "fallback without a language" 0 "unknown" '^$' -- "$tool" fallback

expect "to-utf8" 0 "" '^$' -- "$tool" to-utf8 "$work/le.txt" "$work/le-utf8.txt"
if [ "$(od -An -tx1 "$work/le-utf8.txt" | tr -d ' \n')" != "efbbbf41f09f9880" ]; then
  echo "FAIL to-utf8 wrote $(od -An -tx1 "$work/le-utf8.txt")"
  failures=$((failures + 1))
fi
expect "to-utf8 of invalid UTF-16 names the unit and its byte" 1 "" \
  "^charset-recode: $work/broken.txt: invalid UTF-16 unit 0xDC00 at byte 6; $work/out.txt holds the text before byte 2\$" -- \
  "$tool" to-utf8 "$work/broken.txt" "$work/out.txt"
printf '\xff\xfeA\x00\x00\xd8B\x00' >"$work/broken-pair.txt"
expect "to-utf8 names the lead of a broken pair, not the unit after it" 1 "" \
  "^charset-recode: $work/broken-pair.txt: invalid UTF-16 unit 0x0042 at byte 4; $work/out.txt holds the text before byte 2\$" -- \
  "$tool" to-utf8 "$work/broken-pair.txt" "$work/out.txt"
mkfifo "$work/fifo"
(printf '\xff\xfeA\x00\x00\xdc' >"$work/fifo" &)
expect "to-utf8 from a FIFO reads it once" 1 "" \
  "^charset-recode: $work/fifo: invalid UTF-16 unit 0xDC00 at byte 4; $work/out.txt holds the text before byte 2\$" -- \
  timeout 10 "$tool" to-utf8 "$work/fifo" "$work/out.txt"
expect "to-utf8 onto itself" 1 "" "onto itself" -- "$tool" to-utf8 "$work/le.txt" "$work/le.txt"
expect "to-utf8 into a full device" 1 "" "^charset-recode: $work/le.txt: Write '/dev/full' failed: No space left on device\$" -- \
  "$tool" to-utf8 "$work/le.txt" /dev/full
expect "to-utf8 from a missing file" 1 "" "Cannot open '$work/missing'" -- "$tool" to-utf8 "$work/missing" "$work/x"

expect "no command is a usage error" 2 "" "subcommand is required" -- "$tool"
expect "an unknown command" 2 "" "" -- "$tool" frobnicate
expect "detect without files" 2 "" "FILE is required" -- "$tool" detect
expect "detect -j 0" 2 "" "" -- "$tool" detect -j 0 "$work/le.txt"
expect "to-utf8 with one argument" 2 "" "OUTPUT is required" -- "$tool" to-utf8 "$work/le.txt"
expect "--version" 0 "charset-recode 1.0.0" '^$' -- "$tool" --version
for command in detect bom to-utf8 codepage fallback; do
  expect "$command --help shows an example" 0 "$("$tool" "$command" --help)" '^$' -- "$tool" "$command" --help
  "$tool" "$command" --help | grep -q "Example: charset-recode\|Example: LANGUAGE=ru_RU charset-recode" ||
    { echo "FAIL $command --help has no example"; failures=$((failures + 1)); }
done

echo "tool: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
