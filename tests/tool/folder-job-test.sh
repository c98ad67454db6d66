#!/usr/bin/env bash
# to-utf8 over a folder as a user's old documents fill it: --from never
# makes UTF-8 or binary data worse, binary files are skipped without a
# failure, the dry run says what the run does, every operand has its
# --json record, declarations follow the conversion, and the job ends with
# a summary.
#   folder-job-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"
export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

latin=$(printf 'gar\xe7on, d\xe9j\xe0 vu, tr\xe8s \xe9t\xe9\n')
# documents FOLDER: a Latin-1 letter, a UTF-8 one, a PNG, a link.
documents() {
  mkdir -p "$1"
  printf '%s' "$latin" >"$1/letter.txt"
  printf 'gar\xc3\xa7on\n' >"$1/utf8.txt"
  printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0' >"$1/image.png"
  ln -s letter.txt "$1/link.txt"
  printf 'P\0S\0>\0 \0d\0i\0r\0 \0C\0:\0\\\0D\0o\0n\0n\0\xe9\0e\0s\0\r\0\n\0' >"$1/powershell.log" # UTF-16LE, no mark
}

## --from converts what needs converting, and nothing else
documents "$work/d"
png=$(hex <"$work/d/image.png")
powershell=$(hex <"$work/d/powershell.log")
expect "--from over UTF-8, binary files and UTF-16 without a mark" 1 "" "^charset-recode: $work/d/image.png: binary data \\([0-9]+ control bytes in 29\\), skipped
charset-recode: $work/d/link.txt: a symbolic link, not followed
charset-recode: $work/d/powershell.log: ISO-8859-1 reads it as no language \\(control characters\\); UTF-16LE reads it as French; --force converts it as named; $work/d/powershell.log was left unchanged
charset-recode: 1 converted, 1 already UTF-8, 2 skipped \\(1 binary, 1 link\\), 1 refused\$" -- \
  "$tool" to-utf8 -r --in-place --from ISO-8859-1 "$work/d"
check "--from converted the Latin-1 letter" "$work/d/letter.txt" "$(printf '%s' "$latin" | iconv -f ISO-8859-1 -t UTF-8 | hex)"
check "--from left the UTF-8 letter" "$work/d/utf8.txt" 676172c3a76f6e0a
check "--from left the image" "$work/d/image.png" "$png"
check "--from left UTF-16 without a mark as it was" "$work/d/powershell.log" "$powershell"
expect "--force converts it as named" 0 "" '^$' -- \
  "$tool" to-utf8 --in-place --from ISO-8859-1 --force "$work/d/powershell.log"
check "--force converted it as ISO-8859-1" "$work/d/powershell.log" "${powershell//e900/c3a900}"
rm "$work/d/powershell.log"
expect "the second run changes nothing and fails nothing" 0 "" "charset-recode: 2 already UTF-8, 2 skipped" -- \
  "$tool" to-utf8 -r --in-place --from ISO-8859-1 "$work/d"
expect "--force without --from" 2 "" "^charset-recode: to-utf8: --force goes with --from" -- \
  "$tool" to-utf8 --in-place --force "$work/d/utf8.txt"
expect "--reread-utf8 reads UTF-8 as --from says" 0 "" '^$' -- \
  "$tool" to-utf8 --in-place --from ISO-8859-1 --reread-utf8 "$work/d/utf8.txt"
check "--reread-utf8" "$work/d/utf8.txt" 676172c383c2a76f6e0a
expect "--reread-utf8 without --from" 2 "" "^charset-recode: to-utf8: --reread-utf8 goes with --from" -- \
  "$tool" to-utf8 --in-place --reread-utf8 "$work/d/utf8.txt"
expect "--from names a charset no converter reads: every file fails" 1 "" \
  "^charset-recode: $work/d/utf8.txt: Cannot convert from NO-SUCH: iconv has no converter for it; $work/d/utf8.txt was left unchanged\$" -- \
  "$tool" to-utf8 --in-place --from NO-SUCH "$work/d/utf8.txt"

## a wrong --from over a folder of many charsets: only its own files are converted
# wrong-from/ holds short texts of ours in Greek, Cyrillic, Arabic, Hebrew,
# Latin and CJK pages, named LANGUAGE-N.CHARSET.txt.
fixtures=$(dirname "$0")/wrong-from
cp -r "$fixtures" "$work/w"
expect "--from KOI8-R over a folder of many charsets" 1 "" "charset-recode: 8 converted, 34 refused\$" -- \
  bash -c 'cd "$1" && "$2" to-utf8 -r --in-place --from KOI8-R .' sh "$work/w" "$tool"
for original in "$fixtures"/*.txt; do
  name=$(basename "$original")
  case $name in
  *.koi8-r.txt) check "$name converted as named" "$work/w/$name" "$(iconv -f KOI8-R -t UTF-8 "$original" | hex)" ;;
  *) check "$name left as it was" "$work/w/$name" "$(hex <"$original")" ;;
  esac
done
expect "a refusal names both readings" 1 "" \
  "^charset-recode: $work/w/greek-1.windows-1253.txt: KOI8-R reads it as no language \\([0-9.]+ bits a character\\); WINDOWS-1253 reads it as Greek; --force converts it as named; $work/w/greek-1.windows-1253.txt was left unchanged\$" -- \
  "$tool" to-utf8 --in-place --from KOI8-R "$work/w/greek-1.windows-1253.txt"
expect "--force converts it as named" 0 "" '^$' -- \
  "$tool" to-utf8 --in-place --force --from KOI8-R "$work/w/greek-1.windows-1253.txt"
check "--force converted it as KOI8-R" "$work/w/greek-1.windows-1253.txt" \
  "$(iconv -f KOI8-R -t UTF-8 "$fixtures/greek-1.windows-1253.txt" | hex)"

## a guess from the content never overrides a named charset; a mark does
printf 'A\0\0\334' >"$work/units.txt"
expect "--from UTF-16LE names the invalid unit" 1 "A" \
  "^charset-recode: $work/units.txt: invalid UTF-16LE sequence at byte 2; standard output holds the text before it\$" -- \
  "$tool" to-utf8 --from UTF-16LE "$work/units.txt"
# 88 bytes of GB18030 that read as Hangul syllables in UTF-16BE too.
for _ in 1 2 3 4 5 6 7 8; do printf '谢大家的理解'; done | iconv -f UTF-8 -t GB18030 | head -c 88 >"$work/gb18030.txt"
expect "--from GB18030 reads GB18030 as named" 0 "$(iconv -f GB18030 -t UTF-8 "$work/gb18030.txt")" '^$' -- \
  "$tool" to-utf8 --from GB18030 "$work/gb18030.txt"
printf '\xff\xfeA\0' >"$work/marked.txt"
expect "a mark says more than the name" 0 "A" '^$' -- "$tool" to-utf8 --from GB18030 "$work/marked.txt"

## the dry run says what the run does, in the same words and with the same status
# NAME | BYTES (printf) | OPTIONS
while IFS='|' read -r name bytes options; do
  rm -rf "$work/dry" "$work/real"
  mkdir -p "$work/dry" "$work/real"
  for folder in "$work/dry" "$work/real"; do
    printf "$bytes" >"$folder/file.txt"
    printf 'gar\xc3\xa7on\n' >"$folder/other.txt"
  done
  before=$(hex <"$work/dry/file.txt")
  # shellcheck disable=SC2086
  (cd "$work/dry" && "$tool" to-utf8 --in-place -n $options file.txt other.txt >"$work/dry.out" 2>"$work/dry.err")
  dry=$?
  # shellcheck disable=SC2086
  (cd "$work/real" && "$tool" to-utf8 --in-place $options file.txt other.txt >/dev/null 2>"$work/real.err")
  real=$?
  sed -i 's/^charset-recode: \([0-9]*\) would convert/charset-recode: \1 converted/; s/; a dry run, nothing written$//' "$work/dry.err"
  if [ "$dry" != "$real" ] || ! cmp -s "$work/dry.err" "$work/real.err"; then
    fail "dry run and run differ for $name: $dry, $(cat "$work/dry.err") / $real, $(cat "$work/real.err")"
  else
    passes=$((passes + 1))
  fi
  check "the dry run left $name" "$work/dry/file.txt" "$before"
done <<'EOF_CASES'
a UTF-16 text that ends in a lone byte|\xff\xfeA\x00B|
invalid UTF-16|\xff\xfeA\x00\x00\xdcB\x00|
a file it cannot tell|Po n\xe1bre\xbe\xed.\n|
UTF-8 that breaks at its end|caf\xc3|--from UTF-8
binary data|\x00\x01\x02\x03\xff\xfe\x00\x00\x80\x00|
a plain conversion|\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0\n|--from CP1251
EOF_CASES

## --json: a record for every operand, names as they are
documents "$work/j"
printf 'x\n' >"$work/j/café.txt"
printf 'x\n' >"$work/j/$(printf 'bad\xff')"
expect "--json has a record for every operand, in order; the dry run says what it would do" 1 "$work/j/bad\\udcff skipped=null already UTF-8
$work/j/café.txt skipped=null already UTF-8
$work/j/image.png skipped=binary skipped
$work/j/letter.txt skipped=null would convert
$work/j/link.txt skipped=a symbolic link, not followed skipped
$work/j/powershell.log skipped=null failed
$work/j/utf8.txt skipped=null already UTF-8" '.' -- \
  bash -c 'set -o pipefail; "$1" to-utf8 -n --json -r --in-place --from ISO-8859-1 "$2" |
    jq -r "\"\(.file | sub(\"\\ufffd\"; \"\\\\udcff\")) skipped=\(.skipped // \"null\" | sub(\" data.*\"; \"\")) \(.outcome)\""' sh "$tool" "$work/j"
expect "--json writes a UTF-8 name as itself" 0 1 '' -- \
  bash -c '"$1" to-utf8 -n --json -r --in-place "$2" 2>/dev/null | grep -c "\"file\":\"[^\"]*/j/café.txt\""' sh "$tool" "$work/j"
# Each byte that is no UTF-8 as U+DC00 plus the byte: Python's
# surrogateescape reads the name's bytes back from it.
expect "a name that is no UTF-8 has its stray byte as a lone surrogate" 0 1 '' -- \
  bash -c '"$1" to-utf8 -n --json --in-place "$2" | grep -cF "\"file\":\"$3\""' \
  sh "$tool" "$work/j/$(printf 'bad\xff')" "$work/j/bad\\udcff"

## declarations follow the conversion, or stay with --keep-declarations
mkdir "$work/decl"
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<r>gar\xe7on</r>\n' >"$work/decl/doc.xml"
printf '<html><head><meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS"></head><body>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x79\x81\x5b\x83\x57\x82\xc5\x82\xb7\x81\x42</body></html>\n' >"$work/decl/page.html"
cp "$work/decl/doc.xml" "$work/decl/kept.xml"
expect "-v tells the declarations it rewrote" 0 "" \
  "^$work/decl/doc.xml: ISO-8859-1 \\(named\\) -> UTF-8; its XML declaration said ISO-8859-1, now UTF-8\$" -- \
  "$tool" to-utf8 -v --in-place --from ISO-8859-1 "$work/decl/doc.xml"
expect "a declaration rewritten" 0 '<?xml version="1.0" encoding="UTF-8"?>' '' -- head -1 "$work/decl/doc.xml"
expect "--json lists them" 0 "HTML content type Shift_JIS" '' -- \
  bash -c '"$1" to-utf8 -n --json --in-place "$2" | jq -r ".declarations[] | \"\(.kind) \(.charset)\""' sh "$tool" "$work/decl/page.html"
expect "the page in place" 0 "" '' -- "$tool" to-utf8 --in-place "$work/decl/page.html"
grep -q 'charset=utf-8">' "$work/decl/page.html" && grep -q '日本語のページです' "$work/decl/page.html" ||
  fail "the page's meta content type: $(head -c 120 "$work/decl/page.html")"
expect "--keep-declarations" 0 "" '' -- "$tool" to-utf8 --in-place --keep-declarations --from ISO-8859-1 "$work/decl/kept.xml"
check "--keep-declarations keeps every byte but the text's" "$work/decl/kept.xml" \
  "$(printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<r>gar\xe7on</r>\n' | iconv -f ISO-8859-1 -t UTF-8 | hex)"

## -r without an operand
mkdir -p "$work/here/sub"
printf 'a\n' >"$work/here/sub/a.txt"
expect "detect -r with no FILE walks ., standard input or not" 0 "./sub/a.txt: ASCII" '^$' -- \
  sh -c 'cd "$2" && "$1" detect -r </dev/null' sh "$tool" "$work/here"
expect "to-utf8 --in-place -r with no FILE asks for one" 2 "" "^charset-recode: to-utf8: --in-place needs at least one FILE" -- \
  sh -c 'cd "$2" && "$1" to-utf8 --in-place -r </dev/null' sh "$tool" "$work/here"

finish folder-job
