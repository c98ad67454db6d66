#!/usr/bin/env bash
# The decisions as the tool shows them and acts on them: detect agreeing with
# to-utf8 over the decision corpus, detect -v and --json, to-utf8's refusals,
# -v and --dry-run.
#   decision-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
decisions="$(cd "$(dirname "$0")/../decision-corpus" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"
export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

## detect names what to-utf8 reads, so that iconv -f "$(detect -b F)" reads F as to-utf8 does
for file in "$decisions"/*/*; do
  [ "$(basename "$(dirname "$file")")" = "$(basename "$decisions")" ] && continue
  answer=$("$tool" detect -b "$file")
  # Its declarations kept, the text is iconv's to the byte.
  if "$tool" to-utf8 --no-mark --keep-declarations "$file" "$work/converted" 2>/dev/null; then
    if [ "$answer" = unknown ] || ! iconv -f "$answer" -t UTF-8 "$file" 2>/dev/null | cmp -s - "$work/converted"; then
      fail "detect says $answer of $file, which to-utf8 read otherwise"
    else
      passes=$((passes + 1))
    fi
  elif [ "$answer" != unknown ]; then
    fail "detect says $answer of $file, which to-utf8 refused"
  else
    passes=$((passes + 1))
  fi
done

koi8="$decisions/KOI8-R/russian-long.txt"
# to-utf8's line for it: the charset, what read it, the language and the margin.
koi8Line="KOI8-R (content; Russian, $("$tool" detect -v "$koi8" | grep -o '[0-9.]* bits ahead')) -> UTF-8"
koi8Pattern=$(printf '%s' "$koi8Line" | sed 's/[().]/\\&/g')
printf 'Po n\xe1bre\xbe\xed.\n' >"$work/notes.txt" # ISO-8859-2 or WINDOWS-1250: too little to tell
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0' >"$work/image.png"

## detect -v and --json
expect "detect -v adds how and the evidence on the same line" 0 \
  "$koi8: KOI8-R (content; $(stat -c %s "$koi8") bytes examined, $(LC_ALL=C tr -d '\000-\177' <"$koi8" | wc -c) non-ASCII; read as Russian, N bits a character, N bits ahead of any other text" '^$' -- \
  sh -c '"$1" detect -v "$2" | sed -E "s/; [A-Z0-9-]* lost: .*//; s/[0-9]+\.[0-9]/N/g"' sh "$tool" "$koi8"
expect "detect -v of a mark" 0 "UTF-8 (mark)" '^$' -- sh -c 'printf "\357\273\277x" | "$1" detect -b -v' sh "$tool"
expect "detect --json counts each mark's bytes" 0 "UTF-32LE 4
UTF-16LE 2
UTF-8 3" '^$' -- sh -c 'printf "\377\376\000\000A\000\000\000" >"$2/32"; printf "\377\376A\000" >"$2/16"; printf "\357\273\277A" >"$2/8"
  "$1" detect --json "$2/32" "$2/16" "$2/8" | jq -r "\"\(.charset) \(.bytes_examined)\""' sh "$tool" "$work"
expect "detect -v of a refusal says why" 0 \
  "unknown (content; 12 bytes examined, 3 non-ASCII; cannot tell ISO-8859-2 (L," '^$' -- \
  sh -c '"$1" detect -b -v "$2" | sed -E "s/ [0-9.]* bits a character.*//; s/ISO-8859-2 \\([^,]*,/ISO-8859-2 (L,/"' sh "$tool" "$work/notes.txt"
expect "detect --json, one object a line, an error among them" 1 "KOI8-R
null
null" "^charset-recode: Cannot open '$work/missing': No such file or directory\$" -- \
  bash -c 'set -o pipefail; "$1" detect --json "$2" "$3" "$4" | jq -r ".charset"' sh "$tool" "$koi8" "$work/image.png" "$work/missing"
expect "detect --json gives the evidence, the language and the reason" 0 "content 3 true true" '^$' -- \
  sh -c '"$1" detect --json "$2" | jq -r "[.basis, .non_ascii_bytes, (.language_name | type == \"string\"), (.reason | startswith(\"cannot tell\"))] | join(\" \")"' \
  sh "$tool" "$work/notes.txt"
expect "detect --json of a missing file is an object with its error" 1 "$work/missing: Cannot open '$work/missing': No such file or directory" '.' -- \
  bash -c 'set -o pipefail; "$1" detect --json "$2" | jq -r "\"\(.file): \(.error)\""' sh "$tool" "$work/missing"

## to-utf8: a refusal says why and what to type; -v shows each decision
expect "to-utf8 refuses what it cannot tell, and says what to type" 1 "" \
  "^charset-recode: $work/notes.txt: cannot tell ISO-8859-2 \\([^,]+, [0-9.]+ bits a character\\) from WINDOWS-1250 \\([^,]+, [0-9.]+ bits a character\\): [0-9.]+ bits apart \\(3 non-ASCII bytes\\); name it with --from ISO-8859-2 or --from WINDOWS-1250; $work/out.txt was not created\$" -- \
  "$tool" to-utf8 "$work/notes.txt" "$work/out.txt"
[ -e "$work/out.txt" ] && fail "a refused to-utf8 wrote OUT"
# No advice to name a charset: following it would make data into text.
expect "to-utf8 of binary data" 1 "" "^charset-recode: $work/image.png: binary data \\([0-9]+ control bytes in 29\\), no text to convert; $work/out.txt was not created\$" -- \
  "$tool" to-utf8 "$work/image.png" "$work/out.txt"
expect "to-utf8 -v prints the decision to standard error" 0 "" "^$koi8: $koi8Pattern\$" -- \
  "$tool" to-utf8 -v "$koi8" "$work/out.txt"
cp "$koi8" "$work/koi8.txt"
cp "$decisions/UTF-8/greek.txt" "$work/utf8.txt"
printf '\xef\xbb\xbfmarked\n' >"$work/marked.txt"
expect "to-utf8 --in-place -v, each file's decision" 0 "" \
  "^$work/koi8.txt: $koi8Pattern
$work/utf8.txt: already UTF-8, left as it is \\[UTF-8 check [a-z0-9]+\\]
$work/marked.txt: already UTF-8, left as it is \\[UTF-8 check [a-z0-9]+\\]
charset-recode: 1 converted, 2 already UTF-8\$" -- \
  "$tool" to-utf8 --in-place -v -j 1 "$work/koi8.txt" "$work/utf8.txt" "$work/marked.txt"
expect "to-utf8 -v says a charset --from named" 0 "" "^$koi8: KOI8-R \\(named\\) -> UTF-8\$" -- \
  "$tool" to-utf8 -v --from KOI8-R "$koi8" "$work/out.txt"

## to-utf8 --dry-run: the decisions, nothing written, the real run's status
cp "$koi8" "$work/dry.txt"
cp "$work/notes.txt" "$work/dry-notes.txt"
{ head -c 70000 /dev/zero | tr '\0' 'a'; printf '\xff'; } >"$work/late.txt"
before=$(cat "$work/dry.txt" "$work/dry-notes.txt" "$work/late.txt" | cksum)
# The byte after 70,000 of ASCII takes part in the decision: read in any
# page, it is no text.
expect "to-utf8 --dry-run --in-place prints every decision and fails as the run would" 1 \
  "$work/dry.txt: $koi8Line" \
  "^charset-recode: $work/dry-notes.txt: cannot tell ISO-8859-2 .*; name it with --from ISO-8859-2 or --from WINDOWS-1250; $work/dry-notes.txt was left unchanged
charset-recode: $work/late.txt: no charset reads it as plausible text: .*; name it with --from; $work/late.txt was left unchanged
charset-recode: 1 to convert, 2 refused; a dry run, nothing written\$" -- \
  "$tool" to-utf8 --dry-run --in-place "$work/dry.txt" "$work/dry-notes.txt" "$work/late.txt"
[ "$(cat "$work/dry.txt" "$work/dry-notes.txt" "$work/late.txt" | cksum)" = "$before" ] || fail "--dry-run changed a file"
ln -s dry.txt "$work/dry-link.txt"
ln "$work/dry-notes.txt" "$work/dry-linked.txt"
expect "to-utf8 --dry-run --in-place leaves alone what the run leaves alone" 1 "$work/dry.txt: $koi8Line" \
  "^charset-recode: $work/dry-linked.txt: has 2 hard links, left as it is; --break-links converts it apart from the others
charset-recode: $work/dry-link.txt: a symbolic link, left as it is; --follow-symlinks converts the file it leads to
charset-recode: 1 to convert, 2 refused; a dry run, nothing written\$" -- \
  "$tool" to-utf8 --dry-run --in-place "$work/dry.txt" "$work/dry-linked.txt" "$work/dry-link.txt"
rm "$work/dry-link.txt" "$work/dry-linked.txt"
expect "to-utf8 -n of IN and OUT writes no OUT" 0 "$koi8: $koi8Line" '^$' -- \
  "$tool" to-utf8 -n "$koi8" "$work/never.txt"
[ -e "$work/never.txt" ] && fail "--dry-run wrote OUT"
expect "to-utf8 --dry-run --json" 1 "$work/dry.txt KOI8-R
$work/dry-notes.txt null" '.' -- \
  bash -c 'set -o pipefail; "$1" to-utf8 --dry-run --json --in-place "$2" "$3" | jq -r "\"\(.file) \(.charset)\""' sh "$tool" "$work/dry.txt" "$work/dry-notes.txt"
expect "to-utf8 --dry-run reads standard input once" 0 "-: $koi8Line" '^$' -- \
  sh -c 'cat "$2" | "$1" to-utf8 --dry-run -' sh "$tool" "$koi8"

## a stream whose text begins past what the decision holds of it: the ASCII
## passes through, the rest is decided where it begins
{ head -c 70000 /dev/zero | tr '\0' a; printf '\n'; printf 'Вчера вечером мы долго гуляли по набережной, разговаривали о книгах.\n' | iconv -t WINDOWS-1251; } >"$work/late-stream.txt"
{ head -c 70000 /dev/zero | tr '\0' a; printf '\n'; printf 'Вчера вечером мы долго гуляли по набережной, разговаривали о книгах.\n'; } >"$work/late-stream.want"
sh -c 'cat "$2" | "$1" to-utf8 - -' sh "$tool" "$work/late-stream.txt" >"$work/late-stream.got" 2>"$work/late-stream.err" ||
  fail "to-utf8 of a stream whose text begins late: $(cat "$work/late-stream.err")"
cmp -s "$work/late-stream.got" "$work/late-stream.want" && passes=$((passes + 1)) || fail "a stream whose text begins late, read otherwise"
{ head -c 70000 /dev/zero | tr '\0' a; printf '\n\x80\x81\x82\x83\x84\n'; } >"$work/late-noise.txt"
expect "to-utf8 of a stream whose late text is no one charset's" 1 "" \
  "^charset-recode: -: the text from byte 70001: cannot tell .*; $work/late-noise.out was not created\$" -- \
  sh -c 'cat "$2" | "$1" to-utf8 - "$3"' sh "$tool" "$work/late-noise.txt" "$work/late-noise.out"

# Named, the same file is the charset named, its ASCII beginning too.
cp "$work/late-stream.txt" "$work/late-named.txt"
expect "to-utf8 --from of a file whose text begins late" 0 "" '^$' -- \
  "$tool" to-utf8 --from WINDOWS-1251 "$work/late-named.txt" "$work/late-named.out"
cmp -s "$work/late-named.out" "$work/late-stream.want" && passes=$((passes + 1)) || fail "--from of a file whose text begins late, read otherwise"

finish decision
