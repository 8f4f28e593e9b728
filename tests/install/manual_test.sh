#!/usr/bin/env bash
# The manual page: roff without a warning, the version of the program, the same subcommands and
# options as the program's --help, in its synopsis and in its lists of options (short forms
# included, as each subcommand's help gives them), every key of the JSON that info and analyze
# write, and an example key file that loads.
# Usage: manual_test.sh path/to/morvathelin path/to/morvathelin.1
set -euo pipefail
BIN=$(realpath "$1")
PAGE=$(realpath "$2")
source "$(dirname "$0")/usage_lib.sh"
failed=0

warnings=$(groff -man -ww -z "$PAGE" 2>&1)
if [ -n "$warnings" ]; then
  echo "FAIL: groff warns about the page:"
  echo "$warnings"
  failed=1
fi

version=$("$BIN" --version)
title=$(sed -n 's/^\.TH .* "\(morvathelin [^"]*\)".*/\1/p' "$PAGE")
if [ "$title" != "$version" ]; then
  echo "FAIL: the page is of '$title', the program says '$version'"
  failed=1
fi

# Form by form: each subcommand with the options of each of its forms.
same_lines "--help" "$(help_signatures "$BIN")" "the page's SYNOPSIS" \
  "$(manual_synopsis "$PAGE" | form_signatures)" ||
  { echo "FAIL: the synopsis and --help give different forms"; failed=1; }
same_lines "--help" "$(help_options "$BIN")" "the page's option lists" \
  "$(manual_described_options "$PAGE")" ||
  { echo "FAIL: the option lists and --help name different options"; failed=1; }

same_lines "the subcommands' help" "$(help_option_tags "$BIN")" "the page's option lists" \
  "$(manual_option_tags "$PAGE" | awk '$1 != "-"')" ||
  { echo "FAIL: the option lists and the subcommands' help give different short forms"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every key that info --json and analyze --json write is named in bold under its subcommand: the
# keys of JSON lines made to hold all of them (every kind of file info tells apart, a key set
# whose stream repeats soon, with its sensitivity to a key), against the bold words of the page's
# section.
json_keys() { grep -o '"[a-z_0-9]*":' | tr -d '":' | sort -u; }
bold_words() {
  awk -v name=".SS $1" '/^\.SS / { inside = ($0 == name); next } inside' "$PAGE" |
    sed -n 's/^\.BR\{0,1\} \([a-z_0-9]*\).*/\1/p' | sort -u
}
vectors=$(cd "$(dirname "$0")/../vectors" && pwd)
(
  cd "$work"
  cp "$vectors/v1_b16_py8.enc" "$vectors/v3_b100_pn8.enc" .
  printf 'not of this format\n' >other.txt
  head -c 70000 /dev/zero >large.bin
  printf 'x' >$'stray\xff.enc'
  mkdir folder.enc
  "$BIN" info --json v1_b16_py8.enc v3_b100_pn8.enc other.txt large.bin $'stray\xff.enc' \
    folder.enc missing.enc 2>/dev/null || true
) >"$work/info.json"
[ "$(wc -l <"$work/info.json")" -eq 7 ] ||
  { echo "FAIL: info --json wrote:"; cat "$work/info.json"; failed=1; }
sed 's/^"Key   M     = ",.*/"Key   M     = ",1009/' "$vectors/v1_b16_py8.key" >"$work/short.key"
"$BIN" analyze --json --keys "$work/short.key" --steps 1000000 --sensitivity X \
  >"$work/analyze.json" || { echo "FAIL: analyze --json failed"; failed=1; }
for sub in info analyze; do
  unnamed=$(comm -23 <(json_keys <"$work/$sub.json") <(bold_words "$sub"))
  if [ -n "$unnamed" ]; then
    echo "FAIL: the page does not name these keys of $sub --json:" $unnamed
    failed=1
  fi
done
grep -q '"cycle":{' "$work/analyze.json" ||
  { echo "FAIL: no cycle in $(cat "$work/analyze.json")"; failed=1; }

# The example key file, as the page shows it, loads and passes the check.
manual_text "$PAGE" | manual_section "KEY FILES" |
  awk '/^           "Key   M/ { print previous } /^           "/ { print } { previous = $0 }' |
  sed 's/^           //' >"$work/example.key"
[ "$(wc -l <"$work/example.key")" -eq 13 ] ||
  { echo "FAIL: the page's example key file is not 13 lines:"; cat "$work/example.key"; failed=1; }
checked=$("$BIN" check --keys "$work/example.key" --iterations 100 2>&1) ||
  { echo "FAIL: the page's example key file does not load: $checked"; failed=1; }

exit $failed
