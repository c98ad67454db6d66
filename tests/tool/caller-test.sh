#!/usr/bin/env bash
# to-utf8 acts only on what its caller named, run as root over folders an
# ordinary user controls and as that user, with the system's protections
# set as a distribution sets them: a link is followed only where the system
# would follow it for the caller, a folder of a path only through a link
# the caller or root owns, leftovers are removed only when the run's own,
# holes are not read, and a folder job with nothing left to do ends clean.
#   caller-test.sh TOOL CORPUS-DIR
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
user=crcaller$$
protections=(fs.protected_symlinks=1 fs.protected_hardlinks=1 fs.protected_regular=2 fs.protected_fifos=1)
declare -A before=()
cleanup() {
  for setting in "${!before[@]}"; do
    sysctl -qw "$setting=${before[$setting]}" 2>/dev/null
  done
  [ "$(id -u)" -eq 0 ] && userdel -r "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/testlib.sh"
export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

cp1251=$(printf '\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0\n') # "Привет мир" in CP1251
old=$(printf '%s' "$cp1251" | hex)
utf8=$(printf '%s' "$cp1251" | iconv -f CP1251 -t UTF-8 | hex)
fresh() { printf '%s' "$cp1251" >"$1"; } # fresh FILE: the CP1251 text

as_root=false
if [ "$(id -u)" -eq 0 ] && useradd -M -d "$work/home" -s /bin/sh "$user" 2>/dev/null; then
  as_root=true
  for setting in "${protections[@]}"; do
    name=${setting%=*}
    if value=$(sysctl -n "$name" 2>/dev/null) && sysctl -qw "$setting" 2>/dev/null; then
      before[$name]=$value
    else
      echo "SKIP setting $setting: the system does not let this test set it; the tool's rules do not depend on it"
    fi
  done
else
  echo "SKIP the cases run as root over another user's folder: they need root to make that user"
fi
# as USER COMMAND...: the command run as the test's ordinary user.
as() { runuser -u "$user" -- "$@"; }
chmod 755 "$work"
if $as_root; then
  # The build tree may be a folder of root's alone: both run a copy the user can reach.
  mkdir -m 755 "$work/bin" && cp "$tool" "$work/bin/" && chmod 755 "$work/bin/${tool##*/}"
  tool="$work/bin/${tool##*/}"
  # A sanitizer's suppressions in the build tree are out of the user's reach too.
  if [[ ${TSAN_OPTIONS:-} =~ suppressions=([^ :]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/bin/tsan.supp" && chmod 644 "$work/bin/tsan.supp"
    export TSAN_OPTIONS=${TSAN_OPTIONS/"${BASH_REMATCH[1]}"/$work/bin/tsan.supp}
  fi
fi

if $as_root; then
  mkdir -m 700 "$work/root-only" # a folder of root's that the user cannot enter
  mkdir -m 1777 "$work/sticky"   # as /tmp is
  mkdir "$work/home" && chown "$user:" "$work/home"

  ## links are followed only where the system would follow them for the caller
  fresh "$work/root-only/target.txt"
  fresh "$work/in.txt"
  as ln -s "$work/root-only/target.txt" "$work/sticky/users-link"
  ln -s "$work/root-only/target.txt" "$work/sticky/roots-link"
  as cp "$work/in.txt" "$work/home/own.txt"
  as ln -s own.txt "$work/home/own-link"
  # NAME | WHO | COMMAND (after the tool) | STATUS | MESSAGE
  while IFS='|' read -r name who command status message; do
    fresh "$work/root-only/target.txt"
    as cp "$work/in.txt" "$work/home/own.txt"
    runner=()
    [ "$who" = user ] && runner=(runuser -u "$user" --)
    # shellcheck disable=SC2086
    expect "$name" "$status" "" "^${message//WORK/$work}\$" -- "${runner[@]}" "$tool" to-utf8 --from CP1251 $command
    if [ "$status" = 1 ]; then
      check "$name: the file it leads to" "$work/root-only/target.txt" "$old"
    fi
  done <<EOF
OUT a user's link in a sticky folder, to root's file|root|$work/in.txt $work/sticky/users-link|1|charset-recode: WORK/sticky/users-link: a symbolic link another user owns in a sticky folder; nothing was written
--follow-symlinks through a user's link in a sticky folder|root|--in-place --follow-symlinks $work/sticky/users-link|1|charset-recode: WORK/sticky/users-link: a symbolic link another user owns in a sticky folder, left as it is
OUT root's own link in a sticky folder|root|$work/in.txt $work/sticky/roots-link|0|
the user's own link in the user's folder, followed by root|root|--in-place --follow-symlinks $work/home/own-link|0|
the user's own link, followed by the user|user|--in-place --follow-symlinks $work/home/own-link|0|
EOF
  check "the user's file, converted through the user's link" "$work/home/own.txt" "$utf8"
  [ "$(stat -c %U "$work/home/own.txt")" = "$user" ] || fail "root converting through the user's link took the user's file"
  [ -L "$work/sticky/users-link" ] && [ -L "$work/home/own-link" ] || fail "a link was replaced by a file"

  ## a folder of the path is reached through a link only when the caller or root owns it
  fresh "$work/root-only/f.txt"
  as mkdir "$work/home/t"
  as ln -s "$work/root-only" "$work/home/t/sub"
  expect "--in-place through a user's link to root's folder" 1 "" \
    "^charset-recode: $work/home/t/sub/f.txt: a link owned by another user in the path, left as it is\$" -- \
    "$tool" to-utf8 --in-place --from CP1251 "$work/home/t/sub/f.txt"
  expect "OUT through a user's link to root's folder" 1 "" \
    "^charset-recode: $work/home/t/sub/out.txt: a link owned by another user in the path; nothing was written\$" -- \
    "$tool" to-utf8 --from CP1251 "$work/in.txt" "$work/home/t/sub/out.txt"
  check "root's file behind a user's link" "$work/root-only/f.txt" "$old"
  [ -e "$work/root-only/out.txt" ] && fail "OUT was made behind a user's link"
  ln -s "$work/home" "$work/roots-way"
  as cp "$work/in.txt" "$work/home/t/through-root.txt"
  expect "--in-place through root's own link" 0 "" '^$' -- \
    "$tool" to-utf8 --in-place --from CP1251 "$work/roots-way/t/through-root.txt"
  check "a file through root's own link" "$work/home/t/through-root.txt" "$utf8"
  # While root converts, the user swaps the folder for a link to root's,
  # again and again: no file of root's is ever converted.
  as mkdir "$work/home/race"
  mkdir -m 700 "$work/root-race"
  names=()
  for i in $(seq 1 200); do names+=("$work/home/race/sub/f$i.txt"); done
  for round in 1 2 3; do
    for i in $(seq 1 200); do fresh "$work/root-race/f$i.txt"; done
    as bash -c 'rm -rf "$1/sub" "$1/real" "$1/real.tmp" && mkdir "$1/sub" && for i in $(seq 1 200); do cp "$2" "$1/sub/f$i.txt"; done' \
      sh "$work/home/race" "$work/in.txt"
    as bash -c 'cd "$1" && touch started && while [ ! -e stop ]; do
        mv sub real.tmp 2>/dev/null; ln -sfn "$2" sub; sleep 0.002; rm -f sub; mv real.tmp sub 2>/dev/null; done' \
      sh "$work/home/race" "$work/root-race" &
    swapper=$!
    while [ ! -e "$work/home/race/started" ]; do sleep 0.01; done
    "$tool" to-utf8 --in-place -j4 --from CP1251 "${names[@]}" >/dev/null 2>&1
    as touch "$work/home/race/stop"
    wait "$swapper"
    as rm -f "$work/home/race/stop" "$work/home/race/started"
    converted=$(LC_ALL=C grep -L "$(printf '\xcf\xf0')" "$work"/root-race/*.txt | wc -l)
    [ "$converted" -eq 0 ] || fail "round $round: $converted of root's files converted through a user's link"
  done

  ## leftovers are removed only when ours beyond doubt
  fresh "$work/sticky/roots.txt"
  as bash -c 'printf "theirs" >"$1" && chmod 600 "$1"' sh "$work/sticky/.charset-recode.B0bB0bB0bB"
  printf 'ours' >"$work/sticky/.charset-recode.R00tR00tR0"
  printf 'linked' >"$work/sticky/linked.txt"
  ln "$work/sticky/linked.txt" "$work/sticky/.charset-recode.L1nkL1nkL1"
  # The folder's order is the file system's: the lines are sorted.
  expect "-v tells the leftovers it leaves, and why" 0 "" \
    "^$work/sticky/roots.txt: CP1251 \\(named\\) -> UTF-8
charset-recode: $work/sticky/.charset-recode.B0bB0bB0bB: owned by another user, left as it is
charset-recode: $work/sticky/.charset-recode.L1nkL1nkL1: has other hard links, left as it is\$" -- \
    bash -c '"$1" to-utf8 -v --in-place --from CP1251 "$2" 2>&1 >/dev/null | sort >&2; exit "${PIPESTATUS[0]}"' \
    sh "$tool" "$work/sticky/roots.txt"
  expect "another user's file of that shape stays" 0 theirs '' -- cat "$work/sticky/.charset-recode.B0bB0bB0bB"
  expect "a hard link of that shape stays" 0 linked '' -- cat "$work/sticky/.charset-recode.L1nkL1nkL1"
  [ -e "$work/sticky/.charset-recode.R00tR00tR0" ] && fail "root's own leftover was not removed"
  # As the user in the user's folder: the user's own goes, root's stays.
  as cp "$work/in.txt" "$work/home/users.txt"
  as bash -c 'printf "mine" >"$1"' sh "$work/home/.charset-recode.M1neM1neM1"
  printf 'roots' >"$work/home/.charset-recode.R00tR00tR0"
  expect "the user's run leaves root's leftover" 0 "" \
    "^charset-recode: $work/home/.charset-recode.R00tR00tR0: owned by another user, left as it is
$work/home/users.txt: CP1251 \\(named\\) -> UTF-8\$" -- \
    as "$tool" to-utf8 --in-place --from CP1251 -v "$work/home/users.txt"
  expect "root's leftover stays" 0 roots '' -- cat "$work/home/.charset-recode.R00tR00tR0"
  [ -e "$work/home/.charset-recode.M1neM1neM1" ] && fail "the user's own leftover was not removed"
fi

## holes are not read: a hole is zeros, and zeros are binary data
mkdir "$work/holes"
big=$work/holes/big.txt
for _ in $(seq 1 4096); do printf '%s' "$cp1251"; done >"$work/holes/block"
for _ in $(seq 1 186); do cat "$work/holes/block"; done >"$big" # 8.4 MB of CP1251
truncate -s 10G "$big"
if [ "$(/usr/bin/python3 -c 'import os,sys; f=os.open(sys.argv[1],os.O_RDONLY); print(os.lseek(f,0,os.SEEK_HOLE))' "$big")" -lt $((10 << 30)) ]; then
  $as_root && chown -R "$user:" "$work/holes"
  # COMMAND | STATUS | OUTPUT | MESSAGE. A conversion that read the hole
  # would write it out: the file-size limit stops it early.
  while IFS='|' read -r command status output message; do
    # shellcheck disable=SC2086
    expect "$command, 10 GiB of a hole after the text" "$status" "${output//BIG/$big}" "^${message//BIG/$big}\$" -- \
      bash -c 'ulimit -f 65536 && exec "$@"' sh \
      strace -f -qq -e trace=read,pread64 -e signal=none -o "$work/holes/reads" \
      env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$tool" $command "$big"
    read=$(grep -oE '= [0-9]+$' "$work/holes/reads" | awk '{ sum += $2 } END { print sum + 0 }')
    [ "$read" -lt $((16 << 20)) ] || fail "$command read $read bytes of a file of 8.4 MB of text and a hole"
  done <<'EOF'
detect|0|BIG: unknown|
to-utf8 -n --in-place|0||charset-recode: BIG: binary data \(a hole from byte [0-9]+, zeros\), skipped
to-utf8 --in-place|0||charset-recode: BIG: binary data \(a hole from byte [0-9]+, zeros\), skipped
EOF
  [ "$(stat -c %s "$big")" -eq $((10 << 30)) ] || fail "the file with a hole changed"
else
  echo "SKIP holes: this file system tells none"
fi
rm -rf "$work/holes"

## a folder job with nothing left to do ends clean; a named file with links does not
tree=$work/tree
mkdir -p "$tree/sub"
fresh "$tree/sub/letter.txt"
fresh "$tree/a.txt"
ln "$tree/a.txt" "$tree/sub/b.txt"
ln -s a.txt "$tree/link.txt"
printf 'gar\xc3\xa7on\n' >"$tree/utf8.txt"
$as_root && chown -R "$user:" "$tree"
summary="charset-recode: 1 WORD, 1 already UTF-8, 3 skipped \\(2 hard-linked files, 1 link\\)"
skips="charset-recode: $tree/a.txt: 2 links; --break-links converts it
charset-recode: $tree/link.txt: a symbolic link, not followed
charset-recode: $tree/sub/b.txt: 2 links; --break-links converts it"
expect "a dry run over the tree" 0 "$tree/sub/letter.txt: CP1251 (named) -> UTF-8
$tree/utf8.txt: already UTF-8, left as it is" "^$skips
${summary/WORD/would convert}; a dry run, nothing written\$" -- "$tool" to-utf8 -n --in-place -r --from CP1251 "$tree"
expect "the dry run's JSON says what it would do, in the summary's words and counts" 0 \
  "$(printf '%s\n' "already UTF-8 1" "skipped 3" "would convert 1")" '' -- \
  bash -c '"$1" to-utf8 -n --json --in-place -r --from CP1251 "$2" 2>/dev/null | jq -r .outcome | sort | uniq -c |
    awk "{ n = \$1; \$1 = \"\"; print substr(\$0, 2), n }"' sh "$tool" "$tree"
expect "a hard-linked file's JSON record" 0 '2 links; --break-links converts it' '' -- \
  bash -c '"$1" to-utf8 -n --json --in-place -r --from CP1251 "$2" 2>/dev/null | jq -r "select(.file == \"$2/a.txt\") | .skipped"' \
  sh "$tool" "$tree"
# Run by whoever runs the test, and, as root, by the user whose tree it is.
runners=(whoever)
$as_root && runners+=(user)
for who in "${runners[@]}"; do
  runner=()
  [ "$who" = user ] && runner=(runuser -u "$user" --)
  fresh "$tree/sub/letter.txt"
  expect "the folder job, as $who" 0 "" "^$skips
${summary/WORD/converted}\$" -- "${runner[@]}" "$tool" to-utf8 --in-place -r --from CP1251 "$tree"
  check "the folder job's file, as $who" "$tree/sub/letter.txt" "$utf8"
  expect "nothing left to do, as $who" 0 "" "^$skips
charset-recode: 2 already UTF-8, 3 skipped \\(2 hard-linked files, 1 link\\)\$" -- \
    "${runner[@]}" "$tool" to-utf8 --in-place -r --from CP1251 "$tree"
  expect "a named file with links, as $who" 1 "" \
    "^charset-recode: $tree/a.txt: has 2 hard links, left as it is; --break-links converts it apart from the others\$" -- \
    "${runner[@]}" "$tool" to-utf8 --in-place --from CP1251 "$tree/a.txt"
done
check "the hard-linked file" "$tree/a.txt" "$old"

finish "to-utf8 acts only on what its caller named"
