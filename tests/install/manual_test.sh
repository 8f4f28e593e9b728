#!/usr/bin/env bash
# The manual page: roff without a warning, the version of the program, the same subcommands and
# options as the program's --help, in its synopsis and in its lists of options (short forms
# included, as each subcommand's help gives them), and an example key file that loads.
# Usage: manual_test.sh path/to/morvathelin path/to/morvathelin.1
set -euo pipefail
BIN=$1
PAGE=$2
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

# The example key file, as the page shows it, loads and passes the check.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manual_text "$PAGE" | manual_section "KEY FILES" |
  awk '/^           "Key   M/ { print previous } /^           "/ { print } { previous = $0 }' |
  sed 's/^           //' >"$work/example.key"
[ "$(wc -l <"$work/example.key")" -eq 13 ] ||
  { echo "FAIL: the page's example key file is not 13 lines:"; cat "$work/example.key"; failed=1; }
checked=$("$BIN" check --keys "$work/example.key" --iterations 100 2>&1) ||
  { echo "FAIL: the page's example key file does not load: $checked"; failed=1; }

exit $failed
