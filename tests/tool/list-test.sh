#!/usr/bin/env bash
# list: the charsets the decision weighs as the registry holds them, and
# with --all every charset iconv converts, in lines and in JSON.
#   list-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
registry="$(cd "$(dirname "$0")/../.." && pwd)/Core/CharsetRecode/decision/CharsetRegistry.cpp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/testlib.sh"

"$tool" list >"$work/list" || fail "list failed"
"$tool" list --json >"$work/list.json" || fail "list --json failed"
"$tool" list --all >"$work/all" || fail "list --all failed"
"$tool" list --all --json >"$work/all.json" || fail "list --all --json failed"

## list: each row of the registry, in its order: name, script, aliases
sed -n 's/^ *{"\([^"]*\)", "\([^"]*\)", Script::\([A-Za-z]*\),.*/\1\t\3\t\2/p' "$registry" >"$work/rows"
[ -s "$work/rows" ] || fail "no rows read from $registry"
awk -F'\t' '{ gsub(",", " ", $4); print $1 "\t" $2 "\t" $4 }' "$work/list" >"$work/listed"
diff "$work/rows" "$work/listed" >"$work/diff" || fail "list differs from the registry: $(cat "$work/diff")"
awk -F'\t' 'NF != 4 { exit 1 }' "$work/list" || fail "a line of list has not four fields"

## list: the languages of a few rows, by tag
while IFS='|' read -r charset languages; do
  got=$(awk -F'\t' -v c="$charset" '$1 == c { print $3 }' "$work/list")
  [ "$got" = "$languages" ] || fail "the languages of $charset: '$got', want '$languages'"
done <<'EOF_LANGUAGES'
WINDOWS-1251|ru,uk,be,bg,sr-Cyrl,mk
CP874|th
ISO-2022-CN|zh-Hans,zh-Hant
ISO-8859-16|ro,pl,hu,hr,sl,sq,fr,de,it,ga
EOF_LANGUAGES

## --json says what the lines say
to_lines() {
  jq -r '[.charset] + (if has("script") then [.script, (.languages | join(","))] else [] end)
         + [(.aliases | join(","))] | join("\t")'
}
to_lines <"$work/list.json" | diff "$work/list" - >"$work/diff" || fail "list --json differs from list: $(cat "$work/diff")"
to_lines <"$work/all.json" | diff "$work/all" - >"$work/diff" || fail "list --all --json differs: $(cat "$work/diff")"

## --all: each charset is one iconv reads, the decided ones and the common ones among them
while IFS=$'\t' read -r charset _; do
  iconv -f "$charset" -t UTF-8 </dev/null >/dev/null 2>&1 || fail "list --all names $charset, which iconv does not read"
done <"$work/all"
tr '\t,' '\n\n' <"$work/all" | sort -u >"$work/names"
for charset in $(cut -f1 "$work/list") UTF-8 UTF-16LE UTF-32BE KOI8-R IBM1047 ISO-2022-JP-3 CP1251 ASCII; do
  grep -qxF "$charset" "$work/names" || fail "list --all lacks $charset"
done
! grep -qx 'INTERNAL' "$work/names" || fail "list --all names glibc's inner form"

## the command line
expect "list takes no operands" 2 "" "^charset-recode: list takes no arguments; type 'charset-recode list', or 'charset-recode list --all'$" -- "$tool" list notes.txt
expect "list has no --from" 2 "" "^charset-recode: list: unknown option '--from'" -- "$tool" list --from KOI8-R

## --from completes with the charsets of list --all
completion=$(dirname "$tool")/charset-recode.bash-completion
got=$(PATH="$(dirname "$tool"):$PATH" bash -c '. "$1"; COMP_WORDS=(charset-recode to-utf8 --from koi8-); COMP_CWORD=3; _charset_recode; printf "%s\n" "${COMPREPLY[@]}"' sh "$completion" | sort | tr '\n' ' ')
[ "$got" = "KOI8-R KOI8-RU KOI8-T KOI8-U " ] || fail "completion of --from koi8-: '$got'"

finish list
