#!/usr/bin/env bash
# convert --to: any charset out, against iconv; what the target cannot
# hold; declarations; the in-place rules it shares with to-utf8; and the
# round trip after to-utf8 on the decision corpus.
# Usage: convert-test.sh TOOL CORPUS-DIR
set -u
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
decisions=$here/../decision-corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/testlib.sh"
# iconv's transliteration, like the tool's, is the locale's.
export LC_ALL=C.UTF-8

# Each charset with a text it holds: to it from UTF-8, and back, as iconv
# converts them; and from the first to each other one that holds the text.
while read -r charset text; do
  printf '%s\n' "$text" >"$work/utf8"
  iconv -f UTF-8 -t "$charset" "$work/utf8" >"$work/want"
  expect "convert --to $charset" 0 "" '^$' -- "$tool" convert --to "$charset" "$work/utf8" "$work/got"
  check "convert --to $charset" "$work/got" "$(hex <"$work/want")"
  expect "convert --from $charset --to UTF-8" 0 "" '^$' -- \
    "$tool" convert --from "$charset" --force --to UTF-8 "$work/want" "$work/back"
  check "convert --from $charset --to UTF-8" "$work/back" "$(hex <"$work/utf8")"
done <<'TABLE'
WINDOWS-1251 Съешь же ещё этих мягких французских булок
KOI8-R Съешь же ещё этих мягких французских булок
IBM866 Съешь же ещё этих мягких французских булок
ISO-8859-2 Zażółć gęślą jaźń, pchnąć w tę łódź jeża
WINDOWS-1253 Ξεσκεπάζω την ψυχοφθόρα βδελυγμία
SHIFT_JIS いろはにほへと ちりぬるを 色は匂へど
EUC-JP いろはにほへと ちりぬるを 色は匂へど
ISO-2022-JP いろはにほへと ちりぬるを 色は匂へど
EUC-KR 다람쥐 헌 쳇바퀴에 타고파
GB18030 我能吞下玻璃而不伤身体
BIG5 我能吞下玻璃而不傷身體
UTF-16LE Съешь же ещё 我能吞下玻璃
UTF-32BE Съешь же ещё 我能吞下玻璃
TABLE
printf 'Съешь же ещё этих мягких\n' | iconv -t WINDOWS-1251 >"$work/1251"
for charset in KOI8-R IBM866 ISO-8859-5 MAC-CYRILLIC UTF-16BE; do
  expect "WINDOWS-1251 to $charset" 0 "" '^$' -- "$tool" convert --from WINDOWS-1251 --to "$charset" "$work/1251" "$work/got"
  check "WINDOWS-1251 to $charset" "$work/got" "$(iconv -f WINDOWS-1251 -t "$charset" "$work/1251" | hex)"
done
# An alias of the registry is the charset it names.
expect "--to by an alias" 0 "" '^$' -- "$tool" convert --to x-mac-cyrillic "$work/1251" "$work/got"
check "--to by an alias" "$work/got" "$(iconv -f WINDOWS-1251 -t MAC-CYRILLIC "$work/1251" | hex)"

# A character the target has no form for: named, and nothing written.
printf 'Dear Mr. Kovács,\nthe invoices\nis for Erdős Pál, 3 items\n' >"$work/notes.txt"
cd "$work" || exit 1
expect "an unrepresentable character" 1 "" \
  "^charset-recode: notes.txt: 'ő' \(U\+0151\) at line 3, byte 41 has no form in WINDOWS-1252; nothing written$" -- \
  "$tool" convert --to WINDOWS-1252 notes.txt out.txt
[ -e out.txt ] && fail "an unrepresentable character created OUT"
printf 'old' >existing.txt
expect "an unrepresentable character, OUT that exists" 1 "" "has no form in WINDOWS-1252; nothing written$" -- \
  "$tool" convert --to WINDOWS-1252 notes.txt existing.txt
check "an unrepresentable character, OUT that exists" existing.txt 6f6c64
cp notes.txt inplace.txt
expect "an unrepresentable character, in place" 1 "" \
  "^charset-recode: inplace.txt: 'ő' \(U\+0151\) at line 3, byte 41 has no form in WINDOWS-1252; nothing written$" -- \
  "$tool" convert --to WINDOWS-1252 --in-place inplace.txt
check "an unrepresentable character, in place" inplace.txt "$(hex <notes.txt)"
[ -z "$(find . -name '.charset-recode.*')" ] || fail "an unrepresentable character left a temporary file"
# Its offset is the input's, in any charset it is read from.
iconv -t UTF-16LE notes.txt >notes.utf16
expect "an unrepresentable character in UTF-16" 1 "" "'ő' \(U\+0151\) at line 3, byte 80 has no form in ISO-8859-1" -- \
  "$tool" convert --from UTF-16LE --to ISO-8859-1 notes.utf16 out.txt

# Replaced or dropped instead, as iconv's //TRANSLIT and -c, and counted.
expect "--unrepresentable replace" 0 "" \
  "^notes.txt: UTF-8 \(content\) -> WINDOWS-1252; 1 character replaced( \[.*\])?$" -- \
  "$tool" convert --to WINDOWS-1252 --unrepresentable replace -v notes.txt out.txt
check "--unrepresentable replace" out.txt "$(iconv -t WINDOWS-1252//TRANSLIT notes.txt | hex)"
expect "--unrepresentable drop" 0 "" \
  "^notes.txt: UTF-8 \(content\) -> ISO-8859-1; 1 character dropped( \[.*\])?$" -- \
  "$tool" convert --to ISO-8859-1 --unrepresentable drop -v notes.txt out.txt
check "--unrepresentable drop" out.txt "$(iconv -c -t ISO-8859-1 notes.txt | hex)"
cp notes.txt a.txt && printf 'ő and ű\n' >b.txt
expect "the summary counts them" 0 "" "^charset-recode: 2 converted; 3 characters dropped$" -- \
  "$tool" convert --to ISO-8859-1 --unrepresentable drop --in-place a.txt b.txt
printf 'Erdős ø\n' >c.txt
json=$("$tool" convert --to ISO-8859-2 --unrepresentable drop --json --in-place c.txt)
[[ $json == '{"file":"c.txt","charset":"UTF-8",'*'"outcome":"converted","declarations":[],"dropped":1}' ]] ||
  fail "--json counts them: $json"
expect "a wrong --unrepresentable" 2 "" "^charset-recode: convert: --unrepresentable takes fail, replace or drop, not 'keep'" -- \
  "$tool" convert --to ISO-8859-1 --unrepresentable keep notes.txt

# A stream whose ASCII head outlasts the decision's look: decided where
# its text begins, its refusals told from where it began.
{ printf '<?xml version="1.0" encoding="utf-8"?>\n'; head -c 70000 /dev/zero | tr '\0' a; printf '\n'
  iconv -t WINDOWS-1251 <<<'Съешь же ещё этих мягких французских булок, да выпей чаю'; } >long.txt
expect "a long ASCII head on a pipe" 0 "" '^$' -- sh -c "cat long.txt | \"\$1\" convert --to KOI8-R >long.koi8-r" sh "$tool"
check "a long ASCII head on a pipe" long.koi8-r \
  "$(sed '1s/utf-8/koi8-r/' long.txt | iconv -f WINDOWS-1251 -t KOI8-R | hex)"
{ head -c 70000 /dev/zero | tr '\0' a; printf '\nx\nĀ'; } >long-utf8.txt
expect "a long ASCII head, then a character the target lacks" 1 "" \
  "^charset-recode: -: 'Ā' \(U\+0100\) at line 3, byte 70003 has no form in ISO-8859-1; " -- \
  sh -c "cat long-utf8.txt | \"\$1\" convert --to ISO-8859-1 >/dev/null" sh "$tool"

# Declarations name the target, in their tool's case; --keep-declarations keeps them.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<meta charset="utf-8"><p>Привет</p>\n' >page.xml
expect "declarations name the target" 0 "" \
  "^page.xml: UTF-8 \(content\) -> KOI8-R; its XML declaration said UTF-8, now KOI8-R; its HTML meta charset said utf-8, now KOI8-R" -- \
  "$tool" convert --to koi8-r -v page.xml out.xml
check "declarations name the target" out.xml \
  "$(printf '<?xml version="1.0" encoding="KOI8-R"?>\n<meta charset="koi8-r"><p>Привет</p>\n' | iconv -t KOI8-R | hex)"
printf '# -*- coding: cp1251 -*-\nname = "Привет"\n' | iconv -t WINDOWS-1251 >script.py
expect "a coding cookie names the target" 0 "" '^$' -- "$tool" convert --from WINDOWS-1251 --to UTF-16LE script.py out.py
check "a coding cookie names the target" out.py "$(printf '# -*- coding: utf-16le -*-\nname = "Привет"\n' | iconv -t UTF-16LE | hex)"
# A name rewritten before a refused character moves no offset: they are the input's.
printf '<?xml version="1.0" encoding="utf-8"?>\n<p>Erdős</p>\n' >refused.xml
iconv -t UTF-16LE refused.xml >refused16.xml
expect "a refusal after a declaration" 1 "" "'ő' \(U\+0151\) at line 2, byte 45 has no form in WINDOWS-1252; nothing written$" -- \
  "$tool" convert --to WINDOWS-1252 refused.xml out.xml
expect "a refusal after a declaration in UTF-16" 1 "" "'ő' \(U\+0151\) at line 2, byte 90 has no form in WINDOWS-1252" -- \
  "$tool" convert --from UTF-16LE --to WINDOWS-1252 refused16.xml out.xml
expect "--keep-declarations" 0 "" '^$' -- "$tool" convert --to KOI8-R --keep-declarations page.xml out.xml
check "--keep-declarations" out.xml "$(iconv -t KOI8-R page.xml | hex)"

# Marks: UTF-16 and UTF-32 have one unless --no-mark; the fixed orders none.
printf 'Aé' >ae.txt
while IFS='|' read -r options want; do
  # shellcheck disable=SC2086
  expect "convert $options" 0 "" '^$' -- "$tool" convert $options ae.txt out.txt
  check "convert $options" out.txt "$want"
done <<'TABLE'
--to UTF-16|fffe4100e900
--to UTF-16 --no-mark|004100e9
--to UTF-16LE|4100e900
--to UTF-16BE|004100e9
--to UTF-32|fffe000041000000e9000000
--to UTF-8 --mark|efbbbf41c3a9
TABLE
expect "--mark where the target has none" 2 "" "^charset-recode: convert: --mark goes with --to UTF-8, UTF-16 or UTF-32" -- \
  "$tool" convert --to WINDOWS-1251 --mark ae.txt
expect "no --to" 2 "" "^charset-recode: convert: no --to given" -- "$tool" convert ae.txt
expect "a --to iconv cannot write" 2 "" "^charset-recode: convert: --to 'NO-SUCH-CHARSET' is no charset iconv writes" -- \
  "$tool" convert --to NO-SUCH-CHARSET ae.txt

# In place, as to-utf8: a file in the target already is left as it is,
# ASCII too where the target keeps it, binary data is skipped.
iconv -t WINDOWS-1251 <<<'Съешь же ещё этих мягких французских булок, да выпей чаю' >ru.txt
cp ru.txt ru-before.txt
printf 'plain ASCII\n' >ascii.txt
printf 'bin\0\1\2\3\0\0\0ary' >binary.dat
cp ascii.txt ascii16.txt
expect "in place, the target's own files left" 0 "" \
  "^ru.txt: already WINDOWS-1251, left as it is( \[.*\])?
ascii.txt: already WINDOWS-1251, left as it is( \[.*\])?
charset-recode: binary.dat: binary data .*, skipped
charset-recode: 2 already WINDOWS-1251, 1 skipped \(binary\)$" -- \
  "$tool" convert --to WINDOWS-1251 --in-place -v ru.txt ascii.txt binary.dat
check "a file in the target" ru.txt "$(hex <ru-before.txt)"
expect "ASCII is converted where the target changes it" 0 "" '^$' -- "$tool" convert --to UTF-16LE --in-place ascii16.txt
check "ASCII to UTF-16LE in place" ascii16.txt "$(iconv -t UTF-16LE ascii.txt | hex)"
# UTF-16 by the name that leaves the order open holds either order with a
# mark; --no-mark asks for none.
printf '\xff\xfeA\0\xe9\0' >marked16.txt
expect "UTF-16 with a mark, to UTF-16" 0 "" "^marked16.txt: already UTF-16, left as it is( \[.*\])?$" -- \
  "$tool" convert --to UTF-16 --in-place -v marked16.txt
check "UTF-16 with a mark, to UTF-16" marked16.txt fffe4100e900
expect "UTF-16 with a mark, to UTF-16 --no-mark" 0 "" '^$' -- "$tool" convert --to UTF-16 --no-mark --in-place marked16.txt
check "UTF-16 with a mark, to UTF-16 --no-mark" marked16.txt 004100e9
expect "in place, standard input" 2 "" "^charset-recode: convert: --in-place cannot convert standard input; type 'charset-recode convert --to KOI8-R - OUT'" -- \
  "$tool" convert --to KOI8-R --in-place -
mkdir -p tree/sub && cp ru-before.txt tree/sub/a.txt && cp ru-before.txt tree/b.txt
expect "-r -n" 0 "tree/b.txt: WINDOWS-1251 (content; Russian, 57.4 bits ahead) -> KOI8-R
tree/sub/a.txt: WINDOWS-1251 (content; Russian, 57.4 bits ahead) -> KOI8-R" "^charset-recode: 2 would convert; a dry run, nothing written$" -- \
  "$tool" convert --to KOI8-R --in-place -r -n tree
check "-r -n writes nothing" tree/b.txt "$(hex <ru-before.txt)"
expect "-r" 0 "" "^charset-recode: 2 converted$" -- "$tool" convert --to KOI8-R --in-place -r tree
check "-r" tree/sub/a.txt "$(iconv -f WINDOWS-1251 -t KOI8-R ru-before.txt | hex)"
expect "-r -j without --in-place" 2 "" "^charset-recode: convert: -r goes with --in-place" -- \
  "$tool" convert --to KOI8-R -r tree

# Round trip: to-utf8, then convert back, gives the original bytes, for a
# sample of the corpus's charsets, single-byte, multi-byte and seven-bit.
for charset in WINDOWS-1251 KOI8-U ISO-8859-7 WINDOWS-1256 CP874 MACINTOSH IBM866 SHIFT_JIS EUC-KR BIG5 GB18030 \
  ISO-2022-JP UTF-16LE; do
  for file in "$decisions/$charset"/*; do
    "$tool" to-utf8 --from "$charset" --force --keep-declarations "$file" "$work/round.utf8" 2>"$work/stderr" ||
      { fail "to-utf8 --from $charset ${file##*/}: $(cat "$work/stderr")"; continue; }
    "$tool" convert --to "$charset" --keep-declarations "$work/round.utf8" "$work/round.back" 2>"$work/stderr" ||
      { fail "convert --to $charset ${file##*/}: $(cat "$work/stderr")"; continue; }
    cmp -s "$file" "$work/round.back" || fail "round trip of $charset/${file##*/}: not the original bytes"
  done
done

finish convert-test
