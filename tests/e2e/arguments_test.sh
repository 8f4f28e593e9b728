#!/usr/bin/env bash
# The whole program's answers to bad arguments (the reason, the usage, status 2) and to a standard
# output that cannot be written (one line, status 1), for the interactive options and for every
# batch subcommand.
source "$(dirname "$0")/lib.sh"
screen() { :; }  # no terminal here: the cases run the binary directly

KEY=$VECTORS/v1_b16_py8.key

# Each case: the expected first line of standard error, then the arguments.
usage_case() {
  local reason=$1 out err status
  shift
  set +e
  out=$("$BIN" "$@" 2>"$WORKDIR/err" </dev/null)
  status=$?
  set -e
  err=$(cat "$WORKDIR/err")
  [ $status -eq 2 ] || fail "$* exited $status: $err"
  [ -z "$out" ] || fail "$* wrote to standard output: $out"
  [ "$(head -n 1 <<<"$err")" = "morvathelin: $reason" ] || fail "$*: $(head -n 1 <<<"$err")"
  grep -q '^Usage: morvathelin ' <<<"$err" || fail "$*: no usage"
}

usage_case "'--drive' needs a value, such as A=/media/usb" --drive
usage_case "unknown argument 'extra'" --drive A=/tmp extra
usage_case "drive A: is given twice" --drive A=/tmp --drive a=/var
usage_case 'Bad drive option "": expected a drive letter, "=" and a directory, such as D=/home/me/keys' --drive ''
usage_case "unknown argument '--bogus'" --bogus
usage_case "unknown argument 'extra'" --help extra
usage_case "unknown argument '--help'" --version --help
usage_case "unknown argument 'extra'" check --keys "$KEY" --iterations 5 extra
usage_case "'--keys' needs a value" check --keys --iterations 5
usage_case "the file name given for '--keys' is empty" check --keys '' --iterations 5
usage_case "'--iterations' is given twice" check --keys "$KEY" --iterations 5 --iterations 6
usage_case "the message must be one line" encrypt --keys "$KEY" --message $'a\nb' - -

# Each case: how standard output is broken, then the arguments.
output_case() {
  local how=$1 status err
  shift
  set +e
  if [ "$how" = full ]; then
    "$BIN" "$@" >/dev/full 2>"$WORKDIR/err" <"$VECTORS/v1_b16_py8.plain"
  else
    "$BIN" "$@" >&- 2>"$WORKDIR/err" <"$VECTORS/v1_b16_py8.plain"
  fi
  status=$?
  set -e
  err=$(cat "$WORKDIR/err")
  [ $status -eq 1 ] || fail "$* with $how output exited $status"
  [ "$err" = "morvathelin: standard output: write error" ] || fail "$* with $how output: $err"
}

for how in full closed; do
  output_case $how --help
  output_case $how --version
  output_case $how check --keys "$KEY" --iterations 10
  output_case $how encrypt --keys "$KEY" - -
  output_case $how decrypt --keys "$KEY" "$VECTORS/v1_b16_py8.enc" -
done
echo ok
