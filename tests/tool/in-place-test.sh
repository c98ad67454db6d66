#!/usr/bin/env bash
# What to-utf8 --in-place and to-utf8 IN OUT keep, follow and refuse: a file
# comes out converted, or is left exactly as it was with a reason, and the
# tool never acts through a name it did not just open itself.
#   in-place-test.sh TOOL CORPUS-DIR
# With TARSEL_IO_SEAMS naming the folder of the test build of the host
# layer, and TARSEL_IO_SEAMS_TOOL the same tool over the shared libraries
# (TOOL holds its own), the races are run too: that build pauses the tool
# just before a new file takes its target's place.
set -uo pipefail
tool=$(realpath "$1")
seamed=${TARSEL_IO_SEAMS_TOOL:-}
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
leftovers() { find "$work" -name '.charset-recode.??????????' | head -3; }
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

## files of several folders, taken folder by folder in turn on many
## threads, told in the operands' order
operands=()
told=""
for folder in a b c d; do
  mkdir "$work/turns-$folder"
  for i in 1 2 3 4 5 6; do
    fresh "$work/turns-$folder/$i.txt"
    operands+=("$work/turns-$folder/$i.txt")
    if [ "$i" = 3 ]; then
      ln "$work/turns-$folder/$i.txt" "$work/turns-$folder/linked"
      told+="charset-recode: $work/turns-$folder/$i.txt: has 2 hard links, left as it is; --break-links converts it apart from the others"$'\n'
    else
      told+="$work/turns-$folder/$i.txt: CP1251 \\(named\\) -> UTF-8"$'\n'
    fi
  done
done
expect "four folders' files on 4 threads, told in order" 1 "" \
  "^${told}charset-recode: 20 converted, 4 refused\$" -- \
  "$tool" to-utf8 --in-place --no-sync -v -j 4 --from CP1251 "${operands[@]}"
for folder in a b c d; do
  for i in 1 2 4 5 6; do
    check "the files of four folders" "$work/turns-$folder/$i.txt" "$utf8"
  done
  check "a refused file among four folders'" "$work/turns-$folder/3.txt" "$old"
done
no_leftovers "four folders' files"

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
  # Each name is looked up once: its folder with no link on the way
  # followed (in one call, or one folder at a time, each in the one before
  # it), then the file in it, without following a link, and never its
  # whole path again.
  mkdir -p "$work/once/sub"
  fresh "$work/once/sub/notes.txt"
  strace -f -qq -e trace=%file,%desc -o "$work/once.log" env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$tool" to-utf8 --in-place --from CP1251 "$work/once/sub/notes.txt"
  ! grep -F "\"$work/once/sub/notes.txt\"" "$work/once.log" | grep -qv '^[0-9]* *l\?stat\|newfstatat(AT_FDCWD' ||
    fail "the file was looked up by its path: $(grep -F "\"$work/once/sub/notes.txt\"" "$work/once.log" | head -3)"
  ! grep -qF "openat(AT_FDCWD, \"$work/once" "$work/once.log" &&
    { grep -qF "openat2(AT_FDCWD, \"$work/once/sub\", {flags=O_RDONLY|O_CLOEXEC|O_DIRECTORY, resolve=RESOLVE_NO_SYMLINKS}" "$work/once.log" ||
      grep -qE 'openat\([0-9]+, "sub", O_RDONLY\|O_NOFOLLOW\|O_CLOEXEC\|O_DIRECTORY' "$work/once.log"; } &&
    grep -qE 'openat\([0-9]+, "notes.txt", O_RDONLY\|O_NOCTTY\|O_NONBLOCK\|O_NOFOLLOW\|O_CLOEXEC' "$work/once.log" ||
    fail "the folder was not opened first, or the file not in it: $(grep -E 'openat' "$work/once.log" | tail -5)"
  check "a file looked up once" "$work/once/sub/notes.txt" "$utf8"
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
  # OUT that exists is replaced as in place: root writing onto the user's
  # file leaves it the user's, with its mode and ACL, as iconv -o and cp
  # leave it, and a second name is refused unless --break-links.
  as_user sh -c 'printf x >"$1" && chmod 640 "$1" && ln "$1" "$2"' sh "$home/out.txt" "$home/out-link.txt"
  setfacl -m u:nobody:r "$home/out.txt" 2>/dev/null
  acl=$(getfacl -c "$home/out.txt" 2>/dev/null)
  expect "root's OUT onto a user's file with a second name" 1 "" \
    "^charset-recode: $home/out.txt: has 2 hard links; --break-links replaces this name alone; nothing was written\$" -- \
    "$tool" to-utf8 --from CP1251 "$work/short" "$home/out.txt"
  check "an OUT with a second name" "$home/out.txt" "$(printf x | hex)"
  expect "root's OUT onto a user's file, --break-links" 0 "" '^$' -- \
    "$tool" to-utf8 --break-links --from CP1251 "$work/short" "$home/out.txt"
  check "root's OUT onto a user's file" "$home/out.txt" "$utf8"
  check "the other name of root's OUT" "$home/out-link.txt" "$(printf x | hex)"
  [ "$(stat -c '%U:%G %a' "$home/out.txt")" = "$user:users 640" ] ||
    fail "root's OUT onto a user's file gave $(stat -c '%U:%G %a' "$home/out.txt"), want $user:users 640"
  [ "$(getfacl -c "$home/out.txt" 2>/dev/null)" = "$acl" ] || fail "root's OUT lost the ACL: $(getfacl -c "$home/out.txt")"
  fresh "$home/roots-only"
  expect "the user's OUT onto root's file in his folder" 1 "" \
    "^charset-recode: $work/short: cannot keep its owner and its group \(of $home/roots-only\); $home/roots-only was left unchanged; --drop-attributes converts it without them\$" -- \
    as_user "$tool" to-utf8 --from CP1251 "$work/short" "$home/roots-only"
  check "root's file as the user's OUT" "$home/roots-only" "$old"
  expect "the user's OUT onto root's file, --drop-attributes" 0 "" '^$' -- \
    as_user "$tool" to-utf8 --drop-attributes --from CP1251 "$work/short" "$home/roots-only"
  [ "$(stat -c '%U' "$home/roots-only")" = "$user" ] || fail "--drop-attributes for OUT left $(stat -c %U "$home/roots-only")"
fi

## the races: a test build of the host layer pauses the tool just before
## the exchange or the rename that puts a new file in place, after every
## check that comes before it
if [ -z "${TARSEL_IO_SEAMS:-}" ] || [ -z "$seamed" ]; then
  echo "SKIP the races: TARSEL_IO_SEAMS and TARSEL_IO_SEAMS_TOOL name no test build of the host layer"
else
  # A FIFO that root and the ordinary user can both pause at.
  mkdir -m 1777 "$work/pauses"
  pause=$work/pauses/pause
  mkfifo -m 666 "$pause"
  # paused COMMAND...: runs the tool's command line with the pause, in the
  # background ($runner), its messages in $work/race.err.
  paused() {
    rm -f "$pause.paused"
    env LD_LIBRARY_PATH="$TARSEL_IO_SEAMS" TARSEL_IO_PAUSE_BEFORE_REPLACING="$pause" "$@" 2>"$work/race.err" &
    runner=$!
  }
  # await_pause NAME: true once the tool waits at the pause.
  await_pause() {
    for _ in $(seq 200); do
      [ -e "$pause.paused" ] && return 0
      kill -0 "$runner" 2>/dev/null || break
      sleep 0.05
    done
    fail "$1: the tool never paused: $(cat "$work/race.err")"
    return 1
  }
  # go_on: lets the tool go on from this pause and every later one, to its
  # end; its status in $raced.
  go_on() {
    while kill -0 "$runner" 2>/dev/null; do
      if [ -e "$pause.paused" ]; then
        rm -f "$pause.paused"
        timeout 10 sh -c 'exec 4>"$1"' sh "$pause"
      else
        sleep 0.02
      fi
    done
    wait "$runner"
    raced=$?
  }
  # race FOLDER NAME CHANGE [RUNNER...]: converts FOLDER/race.txt, made
  # afresh and owned as FOLDER is, and makes CHANGE at the pause; RUNNER
  # (such as runuser) runs the tool.
  race() {
    local folder=$1 name=$2 change=$3
    shift 3
    rm -f "$folder/race.txt"
    fresh "$folder/race.txt"
    chown "$(stat -c %u:%g "$folder")" "$folder/race.txt"
    paused "$@" "$seamed" to-utf8 --in-place --from CP1251 "$folder/race.txt"
    await_pause "$name" && eval "$change"
    go_on
  }
  # The cases, as root in a folder of root's, and where the ordinary user
  # exists, as that user in a folder of the user's.
  racers=("$work|env")
  [ -n "${home:-}" ] && racers+=("$home|runuser -u $user -- env")
  for racer in "${racers[@]}"; do
    folder=${racer%%|*}
    read -r -a runner_words <<<"${racer#*|}"
    # NAME | CHANGE AT THE PAUSE | ENVIRONMENT | STATUS | THE TEXT AFTER (hex)
    while IFS='|' read -r name change environment status after; do
      # shellcheck disable=SC2086
      race "$folder" "$name" "$change" "${runner_words[@]}" $environment
      [ "$raced" = "$status" ] || fail "$name in $folder: status $raced, want $status: $(cat "$work/race.err")"
      [ "$status" = 0 ] || [ "$(cat "$work/race.err")" = "charset-recode: $folder/race.txt: changed while converting, left as it is" ] ||
        fail "$name in $folder: $(cat "$work/race.err")"
      check "$name in $folder" "$folder/race.txt" "$(eval echo "$after")"
      [ ! -e "$folder/race-link.txt" ] || check "the hard link made while converting" "$folder/race-link.txt" "$old"
      rm -f "$folder/race-link.txt"
    done <<'EOF'
nothing changed|:|A=1|0|$utf8
text appended, seen after the exchange|printf more >>"$folder/race.txt"|A=1|1|$old$(printf more | hex)
text appended, where names cannot be exchanged|printf more >>"$folder/race.txt"|TARSEL_IO_NO_EXCHANGE=1|1|$old$(printf more | hex)
another file moved into its place|printf other >"$folder/other" && mv "$folder/other" "$folder/race.txt"|A=1|1|$(printf other | hex)
a hard link made|ln "$folder/race.txt" "$folder/race-link.txt"|A=1|1|$old
a link swapped in|rm "$folder/race.txt" && ln -s /etc/hostname "$folder/race.txt"|A=1|1|$(hex </etc/hostname)
EOF
    rm -f "$folder/race.txt"
  done

  # A new OUT: a file made at its name while the tool converts is neither
  # replaced nor touched, with names that cannot be taken only where free
  # or with a link in their place.
  for environment in A=1 TARSEL_IO_NO_EXCHANGE=1; do
    fresh "$work/new-in.txt"
    rm -f "$work/new-out.txt"
    paused env "$environment" "$seamed" to-utf8 --from CP1251 "$work/new-in.txt" "$work/new-out.txt"
    await_pause "a new OUT ($environment)" && printf theirs >"$work/new-out.txt"
    go_on
    [ "$raced" = 1 ] && [ "$(cat "$work/race.err")" = "charset-recode: $work/new-in.txt: $work/new-out.txt was created while converting, and left as it is" ] ||
      fail "a file made at a new OUT's name ($environment): status $raced, $(cat "$work/race.err")"
    check "the file made at a new OUT's name ($environment)" "$work/new-out.txt" "$(printf theirs | hex)"
  done
  rm -f "$work/new-in.txt" "$work/new-out.txt"

  # -r: a folder the walk went through, swapped for a link to another
  # folder while the tool works on an earlier file: its file is left, for
  # its folder is no longer the one walked, and the other folder is never
  # opened.
  mkdir -p "$work/walked/sub" "$work/elsewhere"
  fresh "$work/walked/a.txt"
  fresh "$work/walked/sub/b.txt"
  fresh "$work/elsewhere/b.txt"
  mkfifo "$work/elsewhere/fifo"
  traced=()
  # LeakSanitizer cannot run under ptrace.
  strace -f -qq -o /dev/null true 2>/dev/null &&
    traced=(strace -f -qq -e trace=%file -o "$work/walk.log" env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  paused "${traced[@]}" "$seamed" to-utf8 --in-place -r -j 1 --from CP1251 "$work/walked"
  if await_pause "-r"; then
    mv "$work/walked/sub" "$work/walked/sub-before"
    ln -s ../elsewhere "$work/walked/sub"
  fi
  go_on
  [ "$raced" = 1 ] && [ "$(cat "$work/race.err")" = "charset-recode: $work/walked/sub/b.txt: changed while converting, left as it is
charset-recode: 1 converted, 1 refused" ] ||
    fail "a folder swapped for a link under -r: status $raced, $(cat "$work/race.err")"
  check "-r converted the file before the swap" "$work/walked/a.txt" "$utf8"
  check "-r left the walked file where its folder went" "$work/walked/sub-before/b.txt" "$old"
  check "what the swapped-in folder link leads to" "$work/elsewhere/b.txt" "$old"
  if [ ${#traced[@]} -ne 0 ]; then
    ! grep -q elsewhere "$work/walk.log" || fail "-r looked into the swapped-in folder: $(grep elsewhere "$work/walk.log" | head -3)"
  fi
  # Root over the user's folder: the user swaps the file's folder for a link
  # to a folder of root's alone while root converts. The folder was opened
  # first and everything after went through it: nothing is made, named or
  # read in root's folder.
  if [ -n "${home:-}" ]; then
    mkdir -p "$home/sub" "$work/roots-only"
    chmod 700 "$work/roots-only"
    fresh "$home/sub/notes.txt"
    chown -R "$user:users" "$home/sub"
    paused "$seamed" to-utf8 --in-place --from CP1251 "$home/sub/notes.txt"
    if await_pause "a folder swapped by its owner"; then
      as_user sh -c 'mv "$1/sub" "$1/sub-real" && ln -s "$2" "$1/sub"' sh "$home" "$work/roots-only"
    fi
    go_on
    [ "$raced" = 0 ] || fail "a folder swapped by its owner: status $raced, $(cat "$work/race.err")"
    [ -z "$(ls -A "$work/roots-only")" ] || fail "root made $(ls -A "$work/roots-only") in a folder of its own"
    check "the file whose folder its owner swapped" "$home/sub-real/notes.txt" "$utf8"
    [ "$(stat -c %U "$home/sub-real/notes.txt")" = "$user" ] || fail "the swapped folder's file is no longer the user's"
  fi
  # On a terminal, a job that runs longer than a moment shows its progress
  # on standard error, gone when it ends: here the first of two files is
  # held for two seconds.
  mkdir "$work/slow"
  fresh "$work/slow/a.txt"
  fresh "$work/slow/b.txt"
  rm -f "$pause.paused"
  LD_LIBRARY_PATH=$TARSEL_IO_SEAMS TARSEL_IO_PAUSE_BEFORE_REPLACING=$pause \
    script -qec "'$seamed' to-utf8 --in-place -r -j 1 --from CP1251 '$work/slow'" "$work/typescript" >/dev/null &
  runner=$!
  for _ in $(seq 200); do [ -e "$pause.paused" ] || ! kill -0 "$runner" 2>/dev/null && break; sleep 0.05; done
  sleep 2
  for _ in 1 2; do
    timeout 10 sh -c 'exec 4>"$1"' sh "$pause"
    sleep 0.2
  done
  wait "$runner"
  # The line, redrawn; then wiped before the summary.
  grep -qF $'\r0 of 2 files, 0 KiB\e[K' "$work/typescript" &&
    grep -qF $'\r\e[Kcharset-recode: 2 converted' "$work/typescript" ||
    fail "the progress line: $(od -c "$work/typescript" | head -20)"
  no_leftovers "the races"

  # SIGKILL where the new file has a second name: what it leaves is known
  # for what it is by the next run in that folder, and removed; nothing
  # else is touched.
  mkdir "$work/killed"
  fresh "$work/killed/a.txt"
  fresh "$work/killed/b.txt"
  printf 'mine' >"$work/killed/.charset-recode.notmine"
  paused "$seamed" to-utf8 --in-place --from CP1251 "$work/killed/a.txt"
  if await_pause "SIGKILL"; then
    kill -KILL "$runner"
    wait "$runner" 2>/dev/null
    [ "$(find "$work/killed" -name '.charset-recode.??????????' | wc -l)" = 1 ] || fail "SIGKILL at the exchange left no new file to find"
    check "the file that SIGKILL stopped the conversion of" "$work/killed/a.txt" "$old"
    expect "the next run in the folder" 0 "" '^$' -- "$tool" to-utf8 --in-place --from CP1251 "$work/killed/b.txt"
    [ "$(find "$work/killed" -name '.charset-recode.??????????' | wc -l)" = 0 ] || fail "the next run left what SIGKILL left"
    check "a name of its own like a new file's" "$work/killed/.charset-recode.notmine" "$(printf mine | hex)"
  fi
fi

## a chain of folders deeper than any path: walked to the bottom, each
## file opened in its folder, with few descriptors open at once
mkdir "$work/chain"
(cd "$work/chain" && perl -e 'for my $level (1 .. 20000) { mkdir "d" or die "$level: $!"; chdir "d" or die "$level: $!";
    if ($level % 5000 == 0) { open my $file, ">", "f$level.txt" or die; print $file "\xcf\xf0\xe8\xe2\xe5\xf2"; close $file } }') ||
  fail "no chain of 20,000 folders could be made"
expect "detect -r down a chain of 20,000 folders, with 256 descriptors" 0 4 '^$' -- \
  sh -c 'ulimit -n 256 && "$1" detect -r -b "$2" | wc -l' sh "$tool" "$work/chain"
expect "to-utf8 --in-place -r down the chain" 0 "" '^charset-recode: 4 converted$' -- \
  sh -c 'ulimit -n 256 && exec "$1" to-utf8 --in-place -r --from CP1251 "$2"' sh "$tool" "$work/chain"
deepest=$(cd "$work/chain" && perl -e 'for (1 .. 20000) { chdir "d" or die } open my $file, "<", "f20000.txt" or die; print <$file>' | hex)
[ "$deepest" = "$utf8" ] || fail "the deepest file of the chain holds ${deepest:-nothing}, want $utf8"
# rm -r walks by path too: the chain goes from the bottom up.
(cd "$work/chain" && perl -e 'my $depth = 0; while (-d "d") { chdir "d" or die; $depth++ }
    while ($depth--) { unlink glob("*.txt"); chdir ".." or die; rmdir "d" or die }')

## detect --sample all in bounded memory: a stream that never ends is
## judged by a bounded head of it, and the tool says so
expect "--sample all of an endless stream" 0 "-: ASCII" \
  "^charset-recode: -: judged by its first 8 MiB only; --sample reads no more of a file\$" -- \
  sh -c 'yes | timeout 60 "$1" detect --sample all -' sh "$tool"

## an append-only folder gets no new file, and says why
if [ "$(id -u)" -eq 0 ] && mkdir "$work/append-only" && fresh "$work/append-only/log.txt" && chattr +a "$work/append-only" 2>/dev/null; then
  expect "an append-only folder" 1 "" \
    "^charset-recode: $work/append-only/log.txt: in an append-only folder, where no new file can take its place, left as it is\$" -- \
    "$tool" to-utf8 --in-place --from CP1251 "$work/append-only/log.txt"
  check "a file in an append-only folder" "$work/append-only/log.txt" "$old"
  [ "$(ls -A "$work/append-only" | wc -l)" = 1 ] || fail "the append-only folder holds $(ls -A "$work/append-only")"
  chattr -a "$work/append-only"
else
  echo "SKIP an append-only folder: only root sets the flag, on a file system that keeps it"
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
        [ -n "${TARSEL_IO_SEAMS:-}" ] && [ -n "$seamed" ] || continue
        env LD_LIBRARY_PATH="$TARSEL_IO_SEAMS" TARSEL_IO_NO_TMPFILE=1 --default-signal="$signal" \
          "$seamed" to-utf8 --in-place -j 8 --from CP1251 "$work"/many/f*.txt 2>/dev/null &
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
