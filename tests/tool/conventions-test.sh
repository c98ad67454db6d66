#!/usr/bin/env bash
# The tool as the system's other tools behave: marks only when asked, every
# output checked, standard input by default, getopt's command lines, answers
# that pair with their files, names quoted unambiguously, folders walked,
# help, manual page and completion made from one option table.
#   conventions-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
corpus=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"
export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

koi8=$corpus/russian/KOI8-R.txt
utf8=$(iconv -f KOI8-R -t UTF-8 "$koi8" | hex)
printf '\xef\xbb\xbfmarked\n' >"$work/marked.txt"
printf 'plain\n' >"$work/plain.txt"

## marks: none unless asked
#  name | options | input | the output's bytes
while IFS='|' read -r name options input want; do
  # shellcheck disable=SC2086
  "$tool" to-utf8 $options "$input" "$work/out.txt" || fail "to-utf8 $options $input failed"
  check "mark: $name" "$work/out.txt" "$want"
done <<EOF_MARKS
default, from KOI8-R||$koi8|$utf8
--mark, from KOI8-R|--mark|$koi8|efbbbf$utf8
--no-mark, from KOI8-R|--no-mark|$koi8|$utf8
default, from marked UTF-8||$work/marked.txt|6d61726b65640a
--mark keeps one mark|--mark|$work/marked.txt|efbbbf6d61726b65640a
--mark, from UTF-16 through the library|--mark|$corpus/../../examples/letter-ru.utf-16le-with-mark.txt|efbbbf$(iconv -f UTF-16 -t UTF-8 "$corpus/../../examples/letter-ru.utf-16le-with-mark.txt" | hex)
default, from UTF-16||$corpus/../../examples/letter-ru.utf-16le-with-mark.txt|$(iconv -f UTF-16 -t UTF-8 "$corpus/../../examples/letter-ru.utf-16le-with-mark.txt" | hex)
EOF_MARKS
expect "echo hello | to-utf8 - gains no mark" 0 "hello" '^$' -- sh -c 'echo hello | "$1" to-utf8 -' sh "$tool"
expect "empty input stays empty" 0 "" '^$' -- sh -c '"$1" to-utf8 - </dev/null | wc -c | grep -qx 0' sh "$tool"

# In place: the UTF-8 files are left alone by default and made alike when asked.
#  options | marked.txt | plain.txt | koi8.txt
while IFS='|' read -r options marked plain converted; do
  rm -rf "$work/place" && mkdir "$work/place"
  cp "$work/marked.txt" "$work/plain.txt" "$work/place/" && cp "$koi8" "$work/place/koi8.txt"
  # shellcheck disable=SC2086
  "$tool" to-utf8 --in-place $options "$work/place/marked.txt" "$work/place/plain.txt" "$work/place/koi8.txt" ||
    fail "to-utf8 --in-place $options failed"
  check "in place ${options:-by default}: marked.txt" "$work/place/marked.txt" "$marked"
  check "in place ${options:-by default}: plain.txt" "$work/place/plain.txt" "$plain"
  check "in place ${options:-by default}: koi8.txt" "$work/place/koi8.txt" "$converted"
  [ -z "$(ls -A "$work/place" | grep -v '^marked.txt$\|^plain.txt$\|^koi8.txt$')" ] ||
    fail "in place $options left $(ls -A "$work/place")"
done <<EOF_PLACES
|efbbbf6d61726b65640a|706c61696e0a|$utf8
--mark|efbbbf6d61726b65640a|efbbbf706c61696e0a|efbbbf$utf8
--no-mark|6d61726b65640a|706c61696e0a|$utf8
EOF_PLACES
chmod 600 "$work/place/marked.txt"
"$tool" to-utf8 --in-place --mark "$work/place/marked.txt"
[ "$(stat -c %a "$work/place/marked.txt")" = 600 ] || fail "--mark in place changed the permissions"

## every output checked
#  arguments of a command that writes to standard output
commands=(
  "detect $koi8"
  "detect -b -0 $koi8"
  "bom $koi8"
  "codepage ru-RU"
  "fallback"
  "help"
  "help detect"
  "--help"
  "--version"
  "-V"
  "detect --help"
  "to-utf8 --version"
)
# A pipe whose reader has gone, on descriptor 4.
mkfifo "$work/pipe"
(exec 3<"$work/pipe") &
exec 4>"$work/pipe"
wait
for arguments in "${commands[@]}"; do
  # shellcheck disable=SC2086
  set -- $arguments
  expect "$* to a full device" 1 "" '^charset-recode: write error: No space left on device$' -- \
    sh -c '"$0" "$@" >/dev/full' "$tool" "$@"
  expect "$* with standard output closed" 1 "" '^charset-recode: write error: Bad file descriptor$' -- \
    sh -c '"$0" "$@" >&-' "$tool" "$@"
  expect "$* into a broken pipe, SIGPIPE ignored" 1 "" '^charset-recode: write error: Broken pipe$' -- \
    sh -c 'trap "" PIPE; exec "$0" "$@" >&4' "$tool" "$@"
  expect "$* into a broken pipe is ended by SIGPIPE" 141 "" '^$' -- \
    env --default-signal=PIPE sh -c 'exec "$0" "$@" >&4' "$tool" "$@"
done
# to-utf8 writes standard output through the library, which names it.
expect "to-utf8 to a full device" 1 "" "^charset-recode: .*No space left on device; nothing was written to standard output\$" -- \
  sh -c '"$0" to-utf8 "$1" >/dev/full' "$tool" "$koi8"
expect "to-utf8 with standard output closed" 1 "" "^charset-recode: Cannot create .-.: Bad file descriptor\$" -- \
  sh -c '"$0" to-utf8 "$1" >&-' "$tool" "$koi8"
expect "to-utf8 into a broken pipe, SIGPIPE ignored" 1 "" "Broken pipe; nothing was written to standard output\$" -- \
  sh -c 'trap "" PIPE; exec "$0" to-utf8 "$1" >&4' "$tool" "$koi8"
exec 4>&-
expect "a usage error to a closed standard output is still a usage error" 2 "" '^charset-recode: unknown command' -- \
  sh -c '"$0" frobnicate >&-' "$tool"

## standard input without -
expect "to-utf8 with no IN reads standard input" 0 "$(iconv -f KOI8-R -t UTF-8 "$koi8")" '^$' -- \
  sh -c '"$0" to-utf8 <"$1"' "$tool" "$koi8"
expect "bom with no FILE reads standard input" 0 "UTF-8" '^$' -- sh -c '"$0" bom -b <"$1"' "$tool" "$work/marked.txt"
if script -qec true /dev/null >/dev/null 2>&1; then
  cr=$'\r'
  expect "to-utf8 with no IN from a terminal" 0 "charset-recode: to-utf8: no IN given; name one, or - for standard input$cr
exit 2$cr" '^$' -- script -qec "sh -c '\"$tool\" to-utf8; echo exit \$?'" /dev/null
else
  echo "SKIP to-utf8 with no IN from a terminal: no pseudo-terminal here"
fi

## getopt's command lines
cd "$corpus"
#  name | status | stdout ('\n' for a newline) | stderr pattern | arguments
while IFS='|' read -r name status stdout stderr arguments; do
  # shellcheck disable=SC2086
  expect "getopt: $name" "$status" "$(printf "$stdout")" "$stderr" -- "$tool" $arguments
done <<'EOF_GETOPT'
short options grouped|0|KOI8-R\nCP932|^$|detect -bj4 russian/KOI8-R.txt japanese/SHIFT_JIS.txt
a value attached|0|KOI8-R|^$|detect -bj1 russian/KOI8-R.txt
an abbreviation|0|ASCII|^$|detect -b --sam 100 first-100-bytes/ASCII.txt
--opt=value|0|ASCII|^$|detect --brief --sample=100 first-100-bytes/ASCII.txt
an abbreviation with =|0|ASCII|^$|detect -b --samp=100 first-100-bytes/ASCII.txt
options after the files|0|KOI8-R|^$|detect russian/KOI8-R.txt -b
-- ends the options|1|KOI8-R\n|^charset-recode: Cannot open '-b': No such file or directory$|detect -b -- russian/KOI8-R.txt -b
--version on a command|0|charset-recode 1.0.0|^$|detect --version
-V on a command|0|charset-recode 1.0.0|^$|to-utf8 -V
an abbreviated --version|0|charset-recode 1.0.0|^$|--vers
a value for an option that takes none|2||^charset-recode: detect: --brief takes no value, not 'yes'; type 'charset-recode help detect'$|detect --brief=yes russian/KOI8-R.txt
an abbreviation of two|2||^charset-recode: to-utf8: '--no' is short for more than one option: --no-mark or --no-sync; type 'charset-recode help to-utf8'$|to-utf8 --no russian/KOI8-R.txt
an unknown long option|2||^charset-recode: detect: unknown option '--frob'; type 'charset-recode help detect'; to name a file that begins with -, type 'charset-recode detect -- --frob'$|detect --frob
an unknown option in a group|2||^charset-recode: detect: unknown option '-q' in '-bq'; |detect -bq russian/KOI8-R.txt
a missing value|2||^charset-recode: detect: -j needs a value; type 'charset-recode help detect'$|detect russian/KOI8-R.txt -j
a missing long value|2||^charset-recode: to-utf8: --from needs a value; |to-utf8 russian/KOI8-R.txt --fr
an option of another command|2||^charset-recode: bom: unknown option '--json'|bom --json russian/KOI8-R.txt
-j without --in-place|2||^charset-recode: to-utf8: -j goes with --in-place; |to-utf8 -j 2 russian/KOI8-R.txt
-r without --in-place|2||^charset-recode: to-utf8: -r goes with --in-place; |to-utf8 -r russian
--json without --dry-run|2||^charset-recode: to-utf8: --json goes with --dry-run|to-utf8 --json russian/KOI8-R.txt
--follow-symlinks without --in-place|2||^charset-recode: to-utf8: --follow-symlinks goes with --in-place; |to-utf8 --follow-symlinks russian/KOI8-R.txt
--cross-file-systems without -r|2||^charset-recode: detect: --cross-file-systems goes with -r; |detect --cross-file-systems russian
an unknown tool option|2||^charset-recode: unknown option '--frob'; the commands are |--frob
EOF_GETOPT
cd - >/dev/null
expect "--help answers at once, whatever follows" 0 "$("$tool" help codepage)" '^$' -- \
  "$tool" codepage --help nonsense --what
expect "an unknown option before --help is one" 2 "" "^charset-recode: codepage: unknown option '--what'" -- \
  "$tool" codepage --what --help
help=$("$tool" --help)
grep -q '^  -V, --version  *Show the version and stop.$' <<<"$help" || fail "--help does not tell of -V: $help"

## -b pairs answers with files; -0 ends records with a zero byte
expect "-b prints an empty line for a file that fails" 1 "KOI8-R

UTF-8" "^charset-recode: Cannot open '$work/missing': No such file or directory\$" -- \
  "$tool" detect -b "$koi8" "$work/missing" "$corpus/greek/UTF-8.txt"
expect "bom -b too" 1 "none

UTF-8" "^charset-recode: Cannot open '$work/missing'" -- "$tool" bom -b "$koi8" "$work/missing" "$work/marked.txt"
#  name | the records' bytes | arguments
while IFS='|' read -r name want arguments; do
  # shellcheck disable=SC2086
  got=$("$tool" $arguments 2>/dev/null | hex)
  [ "$got" = "$want" ] || fail "-0: $name: $got, want $want"
done <<EOF_NULL
detect -b -0|$(printf 'KOI8-R\0\0UTF-8\0' | hex)|detect -b -0 $koi8 $work/missing $work/marked.txt
detect -0 with names|$(printf '%s: KOI8-R\0' "$koi8" | hex)|detect --null $koi8
bom -b0|$(printf 'none\0UTF-8\0' | hex)|bom -b0 $koi8 $work/marked.txt
codepage -0|$(printf '1251\0unknown\0' | hex)|codepage -0b ru-RU xx
EOF_NULL
mapfile -d '' records < <("$tool" detect -b -0 "$koi8" "$work/missing" "$work/marked.txt" 2>/dev/null)
[ "${#records[@]}" = 3 ] && [ "${records[1]}" = "" ] || fail "-0 records read back: ${records[*]}"

## names quoted unambiguously, in answers and in messages
mkdir "$work/names" && cd "$work/names"
#  the name (printf's escapes) | as an answer shows it | as a message shows it
while IFS='|' read -r name answer message; do
  name=$(printf "${name}x") && name=${name%x}
  printf 'text\n' >"./$name"
  expect "quoting: $answer" 0 "$answer: ASCII" '^$' -- "$tool" detect -- "$name"
  rm "./$name"
  expect "quoting in a message: $message" 1 "" "^charset-recode: Cannot open $(sed 's/[]\\$*.^[]/\\&/g' <<<"$message"): No such file or directory\$" -- \
    "$tool" detect -- "$name"
done <<'EOF_NAMES'
plain.txt|plain.txt|'plain.txt'
письмо.txt|письмо.txt|'письмо.txt'
a\\012b|'a\012b'|'a\012b'
a\nb|'a'$'\n''b'|'a'$'\n''b'
tab\there|'tab'$'\t''here'|'tab'$'\t''here'
esc\033[31m|'esc'$'\E''[31m'|'esc'$'\E''[31m'
c1\302\233x|'c1'$'\302\233''x'|'c1'$'\302\233''x'
rlo\342\200\256txt.exe|'rlo'$'\342\200\256''txt.exe'|'rlo'$'\342\200\256''txt.exe'
latin1-\351t\351|'latin1-'$'\351''t'$'\351'|'latin1-'$'\351''t'$'\351'
two words|'two words'|'two words'
it's|'it'\''s'|'it'\''s'
$HOME|'$HOME'|'$HOME'
~tilde|'~tilde'|'~tilde'
backup~|backup~|'backup~'
EOF_NAMES
cd - >/dev/null
# The other names of a message are quoted too: OUT, when it is kept.
printf 'ab\x81\x20c' >"$work/bad-sjis.txt"
expect "quoting: OUT in a message" 1 "" "; '$work/out'\\\$'\\\\n''put' was not created\$" -- \
  "$tool" to-utf8 --from SHIFT_JIS "$work/bad-sjis.txt" "$work/out
put"

## -r walks folders: in name order, no link followed, what is no file skipped
mkdir -p "$work/tree/sub" "$work/tree/A-first"
cp "$koi8" "$work/tree/b.txt"
cp "$work/plain.txt" "$work/tree/sub/plain.txt"
cp "$work/marked.txt" "$work/tree/A-first/marked.txt"
ln -s b.txt "$work/tree/link.txt"
ln -s "$work" "$work/tree/sub/up"
mkfifo "$work/tree/fifo"
printf 'a\n' >"$work/tree/C.txt"
# The walk's own reports, each once, in the walk's order.
walked="charset-recode: $work/tree/fifo: a FIFO, not a regular file; skipped
charset-recode: $work/tree/link.txt: a symbolic link, not followed
charset-recode: $work/tree/sub/up: a symbolic link, not followed"
expect "detect -r" 0 "$work/tree/A-first/marked.txt: UTF-8
$work/tree/C.txt: ASCII
$work/tree/b.txt: KOI8-R
$work/tree/sub/plain.txt: ASCII" "" -- timeout 20 "$tool" detect -r "$work/tree"
[ "$(cat "$work/stderr")" = "$walked" ] || fail "detect -r reported: $(cat "$work/stderr")"
expect "detect -r of a file and a folder through a link" 0 "KOI8-R
ASCII" "" -- timeout 20 "$tool" detect -rb "$work/tree/link.txt" "$work/tree/sub/up/tree/sub"
# A binary file is the decision's to tell, and skipped as the walk skips a
# link: reported in its place, and no failure.
printf '\x00\x01\x02\x03\xff\xfe\x00\x00\x80\x00' >"$work/tree/binary.bin"
cp "$work/tree/binary.bin" "$work/binary.before"
expect "to-utf8 --in-place -r" 0 "" "^charset-recode: $work/tree/binary.bin: binary data \\([0-9]+ control bytes in 10\\), skipped
charset-recode: $work/tree/fifo: a FIFO, not a regular file; skipped
charset-recode: $work/tree/link.txt: a symbolic link, not followed
charset-recode: $work/tree/sub/up: a symbolic link, not followed
charset-recode: 1 converted, 3 already UTF-8, 4 skipped \\(1 binary, 2 links, 1 special file\\)\$" -- \
  timeout 20 "$tool" to-utf8 --in-place -r "$work/tree"
check "-r converted" "$work/tree/b.txt" "$utf8"
check "-r left the UTF-8 file" "$work/tree/A-first/marked.txt" efbbbf6d61726b65640a
cmp -s "$work/tree/binary.bin" "$work/binary.before" || fail "-r changed the binary file"
[ -L "$work/tree/link.txt" ] && [ -p "$work/tree/fifo" ] || fail "-r replaced the link or the FIFO"
expect "-r of a missing folder" 1 "" "^charset-recode: Cannot open '$work/nothing'" -- "$tool" detect -r "$work/nothing"
# Other file systems: /dev holds some (/dev/pts, /dev/shm) where the machine mounts them.
if [ -d /dev/pts ] && [ "$(stat -c %d /dev)" != "$(stat -c %d /dev/pts)" ]; then
  "$tool" detect -r /dev >/dev/null 2>"$work/dev.err"
  grep -qx "charset-recode: /dev/pts: on another file system; not entered (--cross-file-systems enters it)" "$work/dev.err" ||
    fail "detect -r /dev entered /dev/pts: $(grep pts "$work/dev.err" | head -3)"
  "$tool" detect -r --cross-file-systems /dev >/dev/null 2>"$work/dev.err"
  grep -q "^charset-recode: /dev/pts: on another" "$work/dev.err" && fail "--cross-file-systems did not enter /dev/pts"
  grep -q "^charset-recode: /dev/pts/ptmx: a device" "$work/dev.err" || fail "--cross-file-systems: $(grep pts "$work/dev.err" | head -3)"
else
  echo "SKIP -r across file systems: /dev/pts is no file system of its own here"
fi

## help, manual page and completion, from one table
for command in "" detect bom to-utf8 list codepage fallback help; do
  wide=$("$tool" help $command | awk 'length($0) > 80')
  [ -z "$wide" ] || fail "help $command is wider than 80 columns: $wide"
done
manual=$(dirname "$tool")/charset-recode.1
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "\.SH $section" "$manual" || fail "the manual page has no $section"
done
for variable in LANGUAGE LC_ALL LC_MESSAGES LANG; do
  grep -A2 '^\.SH ENVIRONMENT' -A12 "$manual" | grep -q "$variable" || fail "ENVIRONMENT does not tell of $variable"
done
for command in detect bom to-utf8 list codepage fallback; do
  grep -qx "\.SS $(sed 's/-/\\\\-/g' <<<"$command")" "$manual" || fail "the manual page has no options of $command"
done
grep -q '^\.B \\-\\-cross\\-file\\-systems$' "$manual" || fail "the manual page lacks --cross-file-systems"
completion=$(dirname "$tool")/charset-recode.bash-completion
# COMPREPLY for the words typed so far, the last being completed.
# The completion asks the tool on the PATH for its charsets.
completes() {
  PATH="$(dirname "$tool"):$PATH" bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _charset_recode; printf "%s\n" "${COMPREPLY[@]}"' \
    sh "$completion" charset-recode "$@"
}
#  words typed | completions (space-separated)
while IFS='|' read -r words want; do
  # shellcheck disable=SC2086
  got=$(cd "$work" && completes $words "" 2>&1 | sort | tr '\n' ' ')
  [ "$got" = "$want " ] || fail "completion of '$words': '$got', want '$want '"
done <<'EOF_COMPLETION'
|bom codepage convert detect fallback help list to-utf8
help|bom codepage convert detect fallback help list to-utf8
detect --sample|all
EOF_COMPLETION
got=$(completes to-utf8 --no- | sort | tr '\n' ' ')
[ "$got" = "--no-mark --no-sync " ] || fail "completion of to-utf8 --no-: $got"
got=$(completes convert -t koi8-u | tr '\n' ' ')
[ "$got" = "KOI8-U " ] || fail "completion of convert -t koi8-u: $got"
got=$(completes -bj4 detect -b --cr | tr '\n' ' ')
[ "$got" = "--cross-file-systems " ] || fail "completion of detect --cr: $got"
got=$(cd "$work/tree" && completes detect -b su | tr '\n' ' ')
[ "$got" = "sub " ] || fail "completion of a file: $got"

finish conventions
