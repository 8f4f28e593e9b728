#!/usr/bin/env bash
# The layout of a short run's code (src/start_up.order, written by scripts/start-up-order): most
# of the names in the list are still the program's, so that the list has not gone stale; and in a
# program that lld linked, which reads the list, main, the C++ library's first initialiser and the
# version line lie at the start of the code and of the read-only data, within the first stretch
# that one page fault maps.
# Usage: start_up_order_test.sh path/to/morvathelin path/to/start_up.order
set -euo pipefail
BIN=$(realpath "$1")
ORDER=$(realpath "$2")
failed=0

names=$(grep -v '^#' "$ORDER" | grep -c .)
present=$(nm "$BIN" | awk '{ print $NF }' | sort -u | grep -cxF -f <(grep -v '^#' "$ORDER") || true)
echo "$present of $names names of the list are in the program"
if [ $((present * 2)) -lt "$names" ]; then
  echo "FAIL: most of src/start_up.order is gone from the program: run scripts/start-up-order"
  failed=1
fi

# start_of SECTION: the address where the section starts, in hexadecimal.
start_of() {
  readelf -SW "$BIN" | awk -v name="$1" '!done && $2 == name { print $4; done = 1 }
    !done && $3 == name { print $5; done = 1 }'
}
# address_of SYMBOL: the address of the symbol, in hexadecimal.
address_of() {
  nm "$BIN" | awk -v name="$1" '!done && $3 == name { print $1; done = 1 }'
}
if readelf -p .comment "$BIN" 2>/dev/null | grep 'Linker: .*LLD' >/dev/null; then
  # The C++ library's first initialiser lies far from the start unless the list was read.
  for pair in ".text main" ".text _GLOBAL__sub_I_eh_alloc.cc" \
    ".rodata _ZN12_GLOBAL__N_1L12kVersionLineE"; do
    read -r section symbol <<<"$pair"
    from=$(start_of "$section")
    at=$(address_of "$symbol")
    if [ -z "$from" ] || [ -z "$at" ] || (((16#$at) - (16#$from) >= 65536)); then
      echo "FAIL: $symbol is not within the first 64 KB of $section ($at, $section at $from)"
      failed=1
    fi
  done
else
  echo "not linked by lld: the list is not read, and only its names are checked"
fi
exit "$failed"
