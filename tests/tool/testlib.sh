# What the tool's test scripts share: checks that count passes and
# failures, and what a script reports at its end. Source it after setting
# `tool` and `work` (a scratch directory the script removes).

failures=0
passes=0

# expect NAME STATUS STDOUT STDERR-PATTERN -- COMMAND...
# STDERR-PATTERN is an extended regular expression; ^ and $ are the start
# and the end of all of standard error.
expect() {
  local name=$1 status=$2 stdout=$3 stderr=$4
  shift 5
  local out err code
  out=$("$@" 2>"$work/stderr")
  code=$?
  err=$(cat "$work/stderr")
  # The pattern is matched against all of standard error at once: a pattern
  # of several lines wants each of them, in order.
  if [ "$code" != "$status" ] || [ "$out" != "$stdout" ] || ! [[ $err =~ $stderr ]]; then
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

# check NAME FILE HEX: the file's bytes
check() {
  local got
  got=$(od -An -tx1 -v "$2" 2>/dev/null | tr -d ' \n')
  if [ "$got" != "$3" ]; then
    echo "FAIL $1: $2 holds ${got:-nothing}, want $3"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
hex() { od -An -tx1 -v | tr -d ' \n'; }
# fail MESSAGE: a failure found by hand.
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# finish NAME: the tally, and the script's exit status.
finish() {
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
