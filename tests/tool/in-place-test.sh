#!/usr/bin/env bash
# What to-utf8 --in-place and to-utf8 IN OUT keep, follow and refuse: a file
# comes out converted, or is left exactly as it was with a reason, and the
# tool never acts through a name it did not just open itself.
#   in-place-test.sh TOOL CORPUS-DIR
# With TARSEL_IO_SEAMS naming the folder of the test build of the host
# layer, the races are run too: that build pauses the tool just before a
# new file takes its target's place.
set -uo pipefail
tool=$(realpath "$1")
corpus=$2
work=$(mktemp -d)
user=crtest$$
group=crproj$$
cleanup() {
  if [ "$(id -u)" -eq 0 ]; then
    userdel "$user" 2>/dev/null
    groupdel "$group" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/testlib.sh"
export LANGUAGE=ru_RU LC_ALL= LC_MESSAGES= LANG=C.UTF-8

cp1251=$(printf '\xcf\xf0\xe8\xe2\xe5\xf2') # "Привет" in CP1251
utf8=$(printf '\xcf\xf0\xe8\xe2\xe5\xf2' | iconv -f CP1251 -t UTF-8 | hex)
old=$(printf '%s' "$cp1251" | hex)
fresh() { printf '%s' "$cp1251" >"$1"; } # fresh FILE: the CP1251 text
leftovers() { find "$work" -name '.charset-recode.*' | head -3; }
no_leftovers() { [ -z "$(leftovers)" ] || fail "$1 left $(leftovers)"; }

## what --in-place refuses, and leaves as it was
fresh "$work/secret"
chmod 600 "$work/secret"
ln -s secret "$work/planted.txt"
mkfifo "$work/fifo"
mkdir "$work/folder"
fresh "$work/linked.txt"
ln "$work/linked.txt" "$work/other-name.txt"
printf '\xff\xfeA\x00B' >"$work/odd.txt"
odd=$(hex <"$work/odd.txt")
# NAME | REASON | OPERAND
while IFS='|' read -r name reason operand; do
  expect "--in-place refuses $name" 1 "" "^charset-recode: $work/$operand: $reason\$" -- \
    timeout 10 "$tool" to-utf8 --in-place --from CP1251 "$work/$operand"
done <<'EOF'
a planted link|a symbolic link, left as it is; --follow-symlinks converts the file it leads to|planted.txt
a FIFO, without waiting for a writer|not a regular file, left as it is|fifo
a folder|not a regular file, left as it is|folder
a file with two names|has 2 hard links, left as it is; --break-links converts it apart from the others|linked.txt
EOF
expect "--in-place drops no byte" 1 "" \
  "^charset-recode: $work/odd.txt: its UTF-16 text ends in a lone byte, which converting would drop; left as it is\$" -- \
  "$tool" to-utf8 --in-place "$work/odd.txt"
check "the link's target" "$work/secret" "$old"
[ -L "$work/planted.txt" ] || fail "the planted link was replaced"
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
check "a hard-linked file" "$work/linked.txt" "$old"
check "a file of an odd length" "$work/odd.txt" "$odd"
expect "--follow-symlinks converts what the link leads to" 0 "" '^$' -- \
  "$tool" to-utf8 --in-place --follow-symlinks --from CP1251 "$work/planted.txt"
check "--follow-symlinks" "$work/secret" "$utf8"
[ -L "$work/planted.txt" ] && [ "$(stat -c %a "$work/secret")" = 600 ] || fail "--follow-symlinks replaced the link or lost the mode"
expect "--break-links converts one name" 0 "" '^$' -- "$tool" to-utf8 --in-place --break-links --from CP1251 "$work/linked.txt"
check "--break-links, the name given" "$work/linked.txt" "$utf8"
check "--break-links, the other name" "$work/other-name.txt" "$old"
if [ "$(id -u)" -eq 0 ]; then
  mknod "$work/mynull" c 1 3
  expect "--in-place refuses a device" 1 "" "^charset-recode: $work/mynull: not a regular file, left as it is\$" -- \
    "$tool" to-utf8 --in-place --from CP1251 "$work/mynull"
  [ -c "$work/mynull" ] || fail "the device was replaced"
else
  echo "SKIP a device node: only root makes one"
fi
fresh "$work/locked.txt"
exec 5<"$work/locked.txt"
flock -x 5
expect "--in-place leaves a file another process holds the lock of" 1 "" \
  "^charset-recode: $work/locked.txt: locked by another process, left as it is\$" -- \
  "$tool" to-utf8 --in-place --from CP1251 "$work/locked.txt"
exec 5<&-
check "a locked file" "$work/locked.txt" "$old"
no_leftovers "the refusals"

## one file, converted once, however it is named
fresh "$work/d.txt"
expect "a file named twice is converted once" 0 "" '^$' -- \
  sh -c 'cd "$1" && "$2" to-utf8 --in-place --from CP1251 d.txt ./d.txt "$1/d.txt"' sh "$work" "$tool"
check "a file named twice" "$work/d.txt" "$utf8"
fresh "$work/d.txt"
names=()
for _ in $(seq 40); do names+=("$work/d.txt" "$work/./d.txt"); done
expect "a file named 80 times on 8 threads is converted once" 0 "" '^$' -- \
  "$tool" to-utf8 --in-place -j 8 --from CP1251 "${names[@]}"
check "a file named 80 times" "$work/d.txt" "$utf8"

## the longest name a folder takes
long="$work/$(printf 'n%.0s' $(seq 255))"
fresh "$long"
expect "a name of 255 bytes, in place" 0 "" '^$' -- "$tool" to-utf8 --in-place --no-sync --from CP1251 "$long"
check "a name of 255 bytes, in place" "$long" "$utf8"
fresh "$work/short"
expect "a name of 255 bytes as OUT" 0 "" '^$' -- "$tool" to-utf8 --from CP1251 "$work/short" "$long"
check "a name of 255 bytes as OUT" "$long" "$utf8"

## --from names that iconv would read as something else
for name in UTF-8//IGNORE CP1251//TRANSLIT // /; do
  expect "--from $name" 1 "" "^charset-recode: $work/short: Cannot convert from $name: iconv has no converter for it; " -- \
    "$tool" to-utf8 --from "$name" "$work/short" "$work/never.txt"
done
[ -e "$work/never.txt" ] && fail "OUT was made for a refused charset"

## OUT
ln -s nowhere "$work/dangling.txt"
ln -s loop "$work/loop"
expect "a dangling link as OUT" 1 "" \
  "^charset-recode: $work/dangling.txt: a symbolic link to nothing \(No such file or directory\); nothing was written\$" -- \
  "$tool" to-utf8 --from CP1251 "$work/short" "$work/dangling.txt"
[ -L "$work/dangling.txt" ] && [ ! -e "$work/nowhere" ] || fail "the dangling link as OUT was replaced or followed"
expect "a looping link as OUT" 1 "" "^charset-recode: $work/loop: a symbolic link that loops; nothing was written\$" -- \
  "$tool" to-utf8 --from CP1251 "$work/short" "$work/loop"
[ -L "$work/loop" ] || fail "the looping link as OUT was replaced"
stdout_kind=$(stat -c %F /dev/stdout)
expect "/dev/stdout with standard output closed" 1 "" \
  "^charset-recode: Cannot create '/dev/stdout': Bad file descriptor\$" -- \
  sh -c '"$1" to-utf8 --from CP1251 "$2" /dev/stdout >&-' sh "$tool" "$work/short"
[ "$(stat -c %F /dev/stdout)" = "$stdout_kind" ] || fail "/dev/stdout became a $(stat -c %F /dev/stdout)"
expect "/dev/stdout twice into one file" 0 "" '^$' -- \
  sh -c '{ "$1" to-utf8 --from CP1251 "$2" /dev/stdout; "$1" to-utf8 --no-mark --from CP1251 "$2" /dev/stdout; } >"$3"' \
  sh "$tool" "$work/short" "$work/two.txt"
check "/dev/stdout twice" "$work/two.txt" "$utf8$utf8"
for out in /dev/fd/3 /proc/self/fd/3; do
  expect "$out is the descriptor" 0 "" '^$' -- sh -c '"$1" to-utf8 --from CP1251 "$2" "$3" 3>"$4"' sh "$tool" "$work/short" "$out" "$work/fd.txt"
  check "$out" "$work/fd.txt" "$utf8"
done
printf '\xff\xfeA\x00B\x00' >"$work/le.txt"
head -c 300000 /dev/zero | tr '\0' 'A' | iconv -f ASCII -t UTF-16 >"$work/big-le.txt"
echo "the old text" >"$work/kept.txt"
expect "a failed write through the UTF-16 decoder names OUT" 1 "" \
  "^charset-recode: $work/big-le.txt: Write '$work/kept.txt' failed: File too large; $work/kept.txt was left unchanged\$" -- \
  sh -c 'ulimit -f 100; exec "$@"' sh "$tool" to-utf8 "$work/big-le.txt" "$work/kept.txt"
check "OUT after a failed write" "$work/kept.txt" "$(echo "the old text" | hex)"
expect "OUT that never existed is said not to be created" 1 "" \
  "^charset-recode: $work/odd.txt: Cannot convert from NO-SUCH: iconv has no converter for it; $work/new.txt was not created\$" -- \
  "$tool" to-utf8 --from NO-SUCH "$work/odd.txt" "$work/new.txt"
# Standard input goes through the library's UTF-16 decoder now, and tells
# its failures as iconv did: the text before them written, a lead at the
# end incomplete.
expect "standard input through the decoder, a lead at the end" 1 A \
  "^charset-recode: -: incomplete UTF-16LE sequence at byte 4; standard output holds the text before it\$" -- \
  sh -c 'printf "\377\376A\000=\330" | "$1" to-utf8 -' sh "$tool"
# A mark names its charset, whatever --from says.
expect "standard input through the decoder, a lone trail" 1 A \
  "^charset-recode: -: invalid UTF-16LE sequence at byte 4; standard output holds the text before it\$" -- \
  sh -c 'printf "\377\376A\000\000\334B\000" | "$1" to-utf8 --from utf-16 -' sh "$tool"
# Flushes: for a file that takes an old one's place (its data, then its
# folder), none for a new OUT or with --no-sync.
if strace -f -qq -o /dev/null true 2>/dev/null; then
  fresh "$work/sync-in.txt"
  while IFS='|' read -r name want options; do
    rm -f "$work/sync.log"
    # shellcheck disable=SC2086
    strace -f -qq -e trace=fsync,fdatasync -o "$work/sync.log" "$tool" to-utf8 $options --from CP1251 "$work/sync-in.txt" "$work/sync-out.txt"
    got=$(grep -c 'sync(' "$work/sync.log")
    [ "$got" = "$want" ] || fail "flushes, $name: $got, want $want"
  done <<'EOF'
a new OUT|0|
an OUT that exists|2|
an OUT that exists, --no-sync|0|--no-sync
EOF
  fresh "$work/sync-in.txt"
  strace -f -qq -e trace=fsync,fdatasync -o "$work/sync.log" "$tool" to-utf8 --in-place --from CP1251 "$work/sync-in.txt"
  [ "$(grep -c 'sync(' "$work/sync.log")" = 2 ] || fail "flushes in place: $(grep -c 'sync(' "$work/sync.log"), want 2"
  rm -f "$work/sync-in.txt" "$work/sync-out.txt" "$work/sync.log"
else
  echo "SKIP flushes: strace cannot trace here"
fi
expect "a new OUT has the mode the umask leaves" 0 "" '^$' -- sh -c 'umask 027; exec "$@"' sh "$tool" to-utf8 "$work/le.txt" "$work/masked.txt"
[ "$(stat -c %a "$work/masked.txt")" = 640 ] || fail "a new OUT has mode $(stat -c %a "$work/masked.txt"), want 640"
no_leftovers "OUT"

## what the file owned
fresh "$work/owned.txt"
chmod 640 "$work/owned.txt"
# scripts/deps installs setfacl and setfattr: only a file system that keeps
# neither may skip this.
command -v setfacl >/dev/null && command -v setfattr >/dev/null || fail "setfacl or setfattr is missing (scripts/deps installs them)"
if setfacl -m u:nobody:r "$work/owned.txt" 2>/dev/null && setfattr -n user.origin -v scanner "$work/owned.txt" 2>/dev/null; then
  acl=$(getfacl -c "$work/owned.txt" 2>/dev/null)
  mode=$(stat -c %A "$work/owned.txt")
  expect "--in-place keeps ACL and extended attributes" 0 "" '^$' -- "$tool" to-utf8 --in-place --from CP1251 "$work/owned.txt"
  check "a file with an ACL" "$work/owned.txt" "$utf8"
  [ "$(getfacl -c "$work/owned.txt" 2>/dev/null)" = "$acl" ] || fail "the ACL changed: $(getfacl -c "$work/owned.txt")"
  [ "$(stat -c %A "$work/owned.txt")" = "$mode" ] || fail "the mode changed: $(stat -c %A "$work/owned.txt"), want $mode"
  [ "$(getfattr --only-values -n user.origin "$work/owned.txt" 2>/dev/null)" = scanner ] || fail "the extended attribute was lost"
else
  echo "SKIP ACL and extended attributes: this file system keeps none"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP owners: only root can make the user and run the tool as each side"
elif ! groupadd "$group" || ! useradd -M -N -g users -G "$group" -s /bin/sh "$user"; then
  fail "no user could be made for the owners' cases"
elif ! runuser -u "$user" -- "$tool" --version >/dev/null 2>&1; then
  echo "SKIP owners: $user cannot run $tool from here"
else
  chmod 711 "$work"
  home="$work/home"
  mkdir "$home"
  chown "$user:users" "$home"
  as_user() { runuser -u "$user" -- "$@"; }
  # Root converts the user's set-user-ID program: it stays the user's.
  fresh "$home/setuid"
  chown "$user:$group" "$home/setuid"
  chmod 4750 "$home/setuid"
  expect "root converts another user's set-user-ID file" 0 "" '^$' -- "$tool" to-utf8 --in-place --from CP1251 "$home/setuid"
  [ "$(stat -c '%U:%G %a' "$home/setuid")" = "$user:$group 4750" ] ||
    fail "root's conversion gave $(stat -c '%U:%G %a' "$home/setuid"), want $user:$group 4750"
  # The user converts his file of a group he is in: the group stays.
  as_user sh -c 'printf "\317\360" >"$1" && chgrp "$2" "$1" && chmod 640 "$1"' sh "$home/shared.txt" "$group"
  expect "a user's file keeps its group" 0 "" '^$' -- as_user "$tool" to-utf8 --in-place --from CP1251 "$home/shared.txt"
  [ "$(stat -c '%U:%G %a' "$home/shared.txt")" = "$user:$group 640" ] ||
    fail "the user's conversion gave $(stat -c '%U:%G %a' "$home/shared.txt"), want $user:$group 640"
  # Root's set-user-ID file in the user's folder: the user cannot keep
  # its owner, so it is left, unless he drops what he cannot keep.
  fresh "$home/roots"
  chmod 4755 "$home/roots"
  expect "a user cannot keep another's ownership" 1 "" \
    "^charset-recode: $home/roots: cannot keep its owner and its group, left as it is; --drop-attributes converts it without them\$" -- \
    as_user "$tool" to-utf8 --in-place --from CP1251 "$home/roots"
  check "a file whose owner cannot be kept" "$home/roots" "$old"
  expect "--drop-attributes" 0 "" '^$' -- as_user "$tool" to-utf8 --in-place --drop-attributes --from CP1251 "$home/roots"
  [ "$(stat -c '%U %a' "$home/roots")" = "$user 755" ] ||
    fail "--drop-attributes gave $(stat -c '%U %a' "$home/roots"), want $user 755: no set-user-ID bit without its owner"
fi

## the races: a test build of the host layer pauses the tool just before the rename
if [ -z "${TARSEL_IO_SEAMS:-}" ]; then
  echo "SKIP the races: TARSEL_IO_SEAMS names no test build of the host layer"
else
  mkfifo "$work/pause"
  # race NAME CHANGE: runs the tool on race.txt, makes CHANGE while it is
  # paused, and leaves the tool's status in $raced and its messages in $work/race.err.
  race() {
    rm -f "$work/race.txt"
    fresh "$work/race.txt"
    rm -f "$work/pause.paused"
    LD_LIBRARY_PATH=$TARSEL_IO_SEAMS TARSEL_IO_PAUSE_BEFORE_REPLACING=$work/pause \
      "$tool" to-utf8 --in-place --from CP1251 "$work/race.txt" 2>"$work/race.err" &
    local runner=$!
    for _ in $(seq 200); do [ -e "$work/pause.paused" ] || ! kill -0 "$runner" 2>/dev/null && break; sleep 0.05; done
    if [ -e "$work/pause.paused" ]; then
      eval "$2"
      timeout 10 sh -c 'exec 4>"$1"' sh "$work/pause" # lets it go on
    else
      fail "$1: the tool never paused: $(cat "$work/race.err")"
    fi
    wait "$runner"
    raced=$?
  }
  race "text appended while converting" 'printf more >>"$work/race.txt"'
  [ "$raced" = 1 ] && grep -qx "charset-recode: $work/race.txt: changed while converting, left as it is" "$work/race.err" ||
    fail "an append while converting: status $raced, $(cat "$work/race.err")"
  check "text appended while converting" "$work/race.txt" "$old$(printf more | hex)"
  fresh "$work/secret"
  race "a link swapped in while converting" 'rm "$work/race.txt"; ln -s secret "$work/race.txt"'
  [ "$raced" = 1 ] && [ -L "$work/race.txt" ] || fail "a link swapped in: status $raced, $(cat "$work/race.err")"
  check "what the swapped-in link leads to" "$work/secret" "$old"
  race "nothing changed" ':'
  [ "$raced" = 0 ] || fail "the paused conversion failed: $(cat "$work/race.err")"
  check "a paused conversion" "$work/race.txt" "$utf8"
  # -r: a folder the walk went through, swapped for a link to another
  # folder while the tool works on an earlier file, leads to a file the
  # walk did not find; that one is left alone.
  mkdir -p "$work/walked/sub" "$work/elsewhere"
  fresh "$work/walked/a.txt"
  fresh "$work/walked/sub/b.txt"
  fresh "$work/elsewhere/b.txt"
  rm -f "$work/pause.paused"
  LD_LIBRARY_PATH=$TARSEL_IO_SEAMS TARSEL_IO_PAUSE_BEFORE_REPLACING=$work/pause \
    "$tool" to-utf8 --in-place -r -j 1 --from CP1251 "$work/walked" 2>"$work/race.err" &
  runner=$!
  for _ in $(seq 200); do [ -e "$work/pause.paused" ] || ! kill -0 "$runner" 2>/dev/null && break; sleep 0.05; done
  if [ -e "$work/pause.paused" ]; then
    mv "$work/walked/sub" "$work/walked/sub-before"
    ln -s ../elsewhere "$work/walked/sub"
    timeout 10 sh -c 'exec 4>"$1"' sh "$work/pause"
  else
    fail "-r: the tool never paused: $(cat "$work/race.err")"
  fi
  wait "$runner"
  raced=$?
  [ "$raced" = 1 ] && [ "$(cat "$work/race.err")" = "charset-recode: $work/walked/sub/b.txt: changed while converting, left as it is
charset-recode: 1 converted, 1 refused" ] ||
    fail "a folder swapped for a link under -r: status $raced, $(cat "$work/race.err")"
  check "-r converted the file before the swap" "$work/walked/a.txt" "$utf8"
  check "what the swapped-in folder link leads to" "$work/elsewhere/b.txt" "$old"
  # On a terminal, a job that runs longer than a moment shows its progress
  # on standard error, gone when it ends: here the first of two files is
  # held for two seconds.
  mkdir "$work/slow"
  fresh "$work/slow/a.txt"
  fresh "$work/slow/b.txt"
  rm -f "$work/pause.paused"
  LD_LIBRARY_PATH=$TARSEL_IO_SEAMS TARSEL_IO_PAUSE_BEFORE_REPLACING=$work/pause \
    script -qec "'$tool' to-utf8 --in-place -r -j 1 --from CP1251 '$work/slow'" "$work/typescript" >/dev/null &
  runner=$!
  for _ in $(seq 200); do [ -e "$work/pause.paused" ] || ! kill -0 "$runner" 2>/dev/null && break; sleep 0.05; done
  sleep 2
  for _ in 1 2; do
    timeout 10 sh -c 'exec 4>"$1"' sh "$work/pause"
    sleep 0.2
  done
  wait "$runner"
  # The line, redrawn; then wiped before the summary.
  grep -qF $'\r0 of 2 files, 0 KiB\e[K' "$work/typescript" &&
    grep -qF $'\r\e[Kcharset-recode: 2 converted' "$work/typescript" ||
    fail "the progress line: $(od -c "$work/typescript" | head -20)"
  no_leftovers "the races"
fi

## signals: nothing left, whatever the moment, with and without nameless files
mkdir "$work/many"
for i in $(seq 200); do head -c 20000 /dev/zero | tr '\0' '\321' >"$work/many/f$i.txt"; done
whole=$(head -c 20000 /dev/zero | tr "\0" "\321" | iconv -f CP1251 -t UTF-8 | md5sum)
half=$(head -c 20000 /dev/zero | tr '\0' '\321' | md5sum)
for variant in nameless named; do
  for round in 1 2 3 4 5 6; do
    for signal in TERM INT HUP; do
      if [ "$variant" = named ]; then
        [ -n "${TARSEL_IO_SEAMS:-}" ] || continue
        env LD_LIBRARY_PATH="$TARSEL_IO_SEAMS" TARSEL_IO_NO_TMPFILE=1 --default-signal="$signal" \
          "$tool" to-utf8 --in-place -j 8 --from CP1251 "$work"/many/f*.txt 2>/dev/null &
      else
        env --default-signal="$signal" "$tool" to-utf8 --in-place -j 8 --from CP1251 "$work"/many/f*.txt 2>/dev/null &
      fi
      runner=$!
      sleep "0.0$round"
      kill -"$signal" "$runner"
      { wait "$runner"; } 2>/dev/null
      code=$?
      # Ended by the signal, or done before it came.
      [ "$code" -gt 128 ] || [ "$code" = 0 ] || fail "SIG$signal: the tool ended with $code"
      no_leftovers "SIG$signal under -j 8 ($variant new files, round $round)"
      for file in "$work"/many/f*.txt; do
        sum=$(md5sum <"$file")
        [ "$sum" = "$whole" ] && { head -c 20000 /dev/zero | tr '\0' '\321' >"$file"; continue; }
        [ "$sum" = "$half" ] || fail "SIG$signal left $file neither as it was nor converted"
      done
    done
  done
done
passes=$((passes + 1))

finish in-place
