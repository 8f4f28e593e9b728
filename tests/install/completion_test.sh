#!/usr/bin/env bash
# The bash completion: every subcommand and option of --help, the values an option takes, and
# file names where a file is expected.
# Usage: completion_test.sh path/to/morvathelin path/to/morvathelin.bash
set -euo pipefail
BIN=$1
source "$(dirname "$0")/usage_lib.sh"
source "$2"
failed=0

# The replies for a command line whose last word is being completed, sorted, one a line.
replies() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _morvathelin
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local wanted=$1
  shift
  local got
  got=$(replies "$@")
  if [ "$got" != "$(printf '%b' "$wanted")" ]; then
    echo "FAIL: completing '$*' gave:"
    printf '  %s\n' $got
    echo "  wanted: $(printf '%b' "$wanted" | tr '\n' ' ')"
    failed=1
  fi
}

help=$(help_options "$BIN")
expect "$(help_subcommands "$BIN")" morvathelin ""
expect "$(awk '$1 == "-" { print $2 }' <<<"$help")" morvathelin -
# Each subcommand's options, and --help, which every subcommand takes and its forms leave out.
for sub in $(help_subcommands "$BIN"); do
  grep -q -- '^  -h, --help ' <<<"$("$BIN" "$sub" --help)" ||
    { echo "FAIL: $sub --help lists no --help"; failed=1; }
  expect "$( (awk -v s="$sub" '$1 == s { print $2 }' <<<"$help"; echo --help) | sort)" \
    morvathelin "$sub" --
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir letters sealed
touch k.key letter.txt
expect "k.key\nletter.txt\nletters\nsealed" morvathelin encrypt --keys ""
expect "letter.txt\nletters" morvathelin decrypt --keys k.key let
expect "letters\nsealed" morvathelin decrypt --keys k.key --out-dir ""
expect "k.key" morvathelin info k
# Options given are not offered again, nor is a value taken for one.
expect "--force\n--help\n--message\n--out-dir\n--overwrite\n--pad\n--quiet\n--verbose" \
  morvathelin encrypt --keys k.key --jobs 4 --
expect "--pad" morvathelin encrypt --message --pad --keys k.key --p
# Short forms and attached values count as the options they stand for.
expect "--help\n--message\n--out-dir\n--pad\n--quiet\n--verbose" morvathelin encrypt -k k.key \
  -j4 -w -f --jobs=4 --
expect "--force\n--help\n--jobs\n--overwrite" morvathelin decrypt -k k.key -o out -q -v --
expect "k.key\nletter.txt\nletters\nsealed" morvathelin check -k ""
expect "letters\nsealed" morvathelin decrypt -k k.key -o ""
# help takes the name of a subcommand.
expect "check" morvathelin help ch
expect "" morvathelin help check ""
expect "--help" morvathelin help --
# check writes no file: what is left to give are its options.
expect "--help\n--iterations" morvathelin check --keys k.key ""
expect "1\n2\n3" morvathelin plot --keys k.key --section ""
expect "" morvathelin stream --keys k.key --count ""
expect "d1\nx" morvathelin orbit --keys k.key --of ""
expect "M=2..400" morvathelin orbit --keys k.key --sweep M
expect "" morvathelin orbit --keys k.key --sweep R=20..60 --columns ""
expect "--help\n--json\n--sensitivity\n--steps" morvathelin analyze --keys k.key ""
expect "B\nD\nM\nO\nR\nX\nY\nZ" morvathelin analyze --keys k.key --sensitivity ""
expect "7\n8" morvathelin keygen --bits ""
expect "n\ny" morvathelin keygen --printable ""
expect "" morvathelin keygen --steps ""
expect "k.key\nletter.txt\nletters\nsealed" morvathelin keygen --bits 8 ""
# The directory of --drive L=DIR, with "=" a word of its own (as bash splits it) or not.
expect "letters\nsealed" morvathelin --drive A = ""
expect "A=letters" morvathelin --drive A=l
expect "=letters\n=sealed" morvathelin --drive A =
expect "--drive" morvathelin --drive A = letters --
expect "" morvathelin --help ""

exit $failed
