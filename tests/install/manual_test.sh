#!/usr/bin/env bash
# The manual page: roff without a warning, the version of the program, and the same subcommands
# and options as the program's --help, in its synopsis and in its lists of options.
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

exit $failed
