#!/usr/bin/env bash
# The fair floor writes the program's bytes: for every key set of the known answers (printable
# and binary, 8 and 7 bits, one whose steps fold Y to M and lose a bit) and plaintexts empty,
# short, of whole blocks, completed at random and of 10,000 bytes, in each of its forms (standard
# input to output, file to file, many files on several processes), its output and the program's
# `encrypt` are the same bytes, or both refuse and write nothing.
#
# Where the last block is completed with random characters the two outputs differ in that
# block's units only: everything else must be the same, and the program must decrypt the floor's
# output to the plaintext, CR LF CR LF and pad characters. The floor's decryption of the
# program's files gives the program's bytes, and it refuses the files the program refuses.
#
# Usage: fair_floor_test.sh FAIR_FLOOR MORVATHELIN VECTORS
set -euo pipefail
floor=$1
program=$2
vectors=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# plaintext LENGTH 7|8 FILE: LENGTH bytes of a known plaintext, all byte values for 8 bits.
for _ in $(seq 40); do cat "$vectors/v3_b100_pn8.plain"; done >"$work/pool8"
for _ in $(seq 4); do cat "$vectors/v4_b1000_pn7.plain"; done >"$work/pool7"
plaintext() {
  head -c "$1" "$work/pool$2" >"$3"
}

# keyValue KEYFILE LABEL: the value after the label's comma, quotes dropped.
keyValue() {
  grep -a "^\"$2" "$1" | head -n 1 | cut -d, -f2 | tr -d '\r"'
}

# unitOffset UNIT PRINTABLE: the offset in the file of a body unit (from 0, no message line).
unitOffset() {
  local unit=$1
  if [ "$2" = Y ]; then
    echo $((23 + 2 * unit + unit / 4 + 2 * (unit / 32)))
  else
    echo $((23 + unit))
  fi
}

# compare NAME LENGTH KEYFILE FLOOR_OUT PROGRAM_OUT PLAIN: the two outputs of one plaintext.
compare() {
  local name=$1 length=$2 keys=$3 ours=$4 theirs=$5 plain=$6
  local size printable bits full remainder
  size=$(keyValue "$keys" "Block Size")
  printable=$(keyValue "$keys" "Printable")
  bits=$(keyValue "$keys" "Bits")
  full=$((length / size))
  remainder=$((length - full * size))
  if [ "$remainder" -eq 0 ] || [ $((remainder + 4)) -ge "$size" ]; then
    cmp -s "$ours" "$theirs" || fail "$name: the floor's bytes are not the program's"
    return
  fi
  # The last block holds random characters: only its units may differ.
  [ "$(stat -c %s "$ours")" = "$(stat -c %s "$theirs")" ] ||
    fail "$name: the floor's output is not the program's size"
  local first last width=2
  [ "$printable" = Y ] || width=1
  first=$(($(unitOffset $((full * size)) "$printable") + 1))
  last=$(($(unitOffset $((full * size + size - 1)) "$printable") + width))
  local outside
  outside=$(cmp -l "$ours" "$theirs" 2>/dev/null |
    awk -v a="$first" -v b="$last" '$1 < a || $1 > b' | head -n 3 || true)
  [ -z "$outside" ] || fail "$name: bytes outside the last block differ: $outside"
  rm -f "$work/back"
  "$program" decrypt -k "$keys" "$ours" "$work/back" 2>/dev/null ||
    { fail "$name: the program cannot decrypt the floor's output"; return; }
  { cat "$plain"; printf '\r\n\r\n'; } >"$work/expected"
  cmp -s <(head -c $((length + 4)) "$work/back") "$work/expected" ||
    fail "$name: the floor's output does not decrypt to its plaintext"
  local pad
  pad=$(head -c $((full * size + size)) "$work/back" | tail -c $((size - remainder - 4)) |
    od -An -tu1 | tr -s ' ' '\n' | awk 'NF && ($1 < 32 || $1 > 125)' | head -n 1 || true)
  [ -z "$pad" ] || fail "$name: the last block is completed with a byte of $pad"
}

# same NAME KEYFILE PLAIN: the floor and the program on one plaintext, standard input to output
# and file to file.
same() {
  local name=$1 keys=$2 plain=$3 length ours theirs
  length=$(stat -c %s "$plain")
  set +e
  "$floor" "$keys" - - <"$plain" >"$work/floor.out" 2>"$work/floor.err"
  ours=$?
  "$program" encrypt -k "$keys" - - <"$plain" >"$work/program.out" 2>"$work/program.err"
  theirs=$?
  set -e
  if [ "$ours" != "$theirs" ]; then
    fail "$name: the floor ends with $ours, the program with $theirs: $(cat "$work/program.err")"
    return
  fi
  if [ "$theirs" != 0 ]; then
    [ ! -s "$work/floor.out" ] || fail "$name: the floor writes when it refuses"
    return
  fi
  compare "$name" "$length" "$keys" "$work/floor.out" "$work/program.out" "$plain"
  rm -f "$work/file.out"
  "$floor" "$keys" "$plain" "$work/file.out" || { fail "$name: file to file fails"; return; }
  compare "$name, file to file" "$length" "$keys" "$work/file.out" "$work/program.out" "$plain"
  # The decryption of the program's file, which holds no random characters of the floor's.
  "$floor" --decrypt "$keys" - - <"$work/program.out" >"$work/floor.dec" ||
    { fail "$name: the floor cannot decrypt"; return; }
  "$program" decrypt -k "$keys" - - <"$work/program.out" >"$work/program.dec"
  cmp -s "$work/floor.dec" "$work/program.dec" || fail "$name: the floor decrypts other bytes"
}

for keys in "$vectors"/*.key; do
  vector=$(basename "$keys" .key)
  size=$(keyValue "$keys" "Block Size")
  bits=$(keyValue "$keys" "Bits")
  for length in 0 1 $((size - 3)) $((size / 2)) $((2 * size)) $((3 * size + size - 2)) 3600 10000; do
    plaintext "$length" "$bits" "$work/plain"
    same "$vector, $length bytes" "$keys" "$work/plain"
  done
done

# The many-file form, over three processes, and the program's many-file run.
keys=$vectors/v1_b16_py8.key
mkdir "$work/many" "$work/floor-out" "$work/program-out"
for length in 0 13 20 32 160 9997 10000; do
  plaintext "$length" 8 "$work/many/p$length.txt"
done
"$floor" --many 3 "$keys" "$work/floor-out" "$work/many"/p*.txt || fail "the many-file form fails"
"$program" encrypt -q -k "$keys" -j 3 -o "$work/program-out" "$work/many"/p*.txt
for file in "$work/many"/p*.txt; do
  name=$(basename "$file")
  compare "many files, $name" "$(stat -c %s "$file")" "$keys" "$work/floor-out/$name.enc" \
    "$work/program-out/$name.enc" "$file"
done
[ -z "$(find "$work/floor-out" -name '.*')" ] || fail "the many-file form leaves hidden files"

# And back, the decryptions of the program's files.
mkdir "$work/floor-back" "$work/program-back"
"$floor" --many 3 --decrypt "$keys" "$work/floor-back" "$work/program-out"/*.enc ||
  fail "the many-file decryption fails"
"$program" decrypt -q -k "$keys" -j 3 -o "$work/program-back" "$work/program-out"/*.enc
diff -r "$work/floor-back" "$work/program-back" >/dev/null ||
  fail "the many-file decryption gives other files"

# Files that the decryption refuses, as the program does without --force: both end with status
# 1 and write nothing.
binary=$vectors/v3_b100_pn8.key
printf 'no header at all\r\n' >"$work/bad.noheader"
head -c -3 "$work/program-out/p160.txt.enc" >"$work/bad.cut"
{ printf ' ({*})\r\n Morvathelin\r\n '; head -c 100 "$work/pool8"; printf ' \r\n'; } >"$work/bad.binary"
{ printf ' ({*})\r\n Morvathelin\r\n '; head -c 150 "$work/pool8"; printf ' \r\n'; } >"$work/bad.blocks"
for bad in "$keys noheader" "$keys cut" "$keys binary" "$binary blocks" \
  "$binary cut" "$binary noheader"; do
  set -- $bad
  set +e
  "$floor" --decrypt "$1" "$work/bad.$2" - >"$work/floor.dec" 2>/dev/null
  ours=$?
  "$program" decrypt -k "$1" "$work/bad.$2" - >/dev/null 2>&1
  theirs=$?
  set -e
  [ "$ours" = 1 ] && [ "$theirs" = 1 ] && [ ! -s "$work/floor.dec" ] ||
    fail "a $2 file under $(basename "$1"): the floor ends with $ours, the program with $theirs"
done

# An output that exists is replaced.
echo old >"$work/old.enc"
"$floor" "$keys" "$work/many/p32.txt" "$work/old.enc"
cmp -s "$work/old.enc" "$work/program-out/p32.txt.enc" || fail "an existing output is not replaced"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the fair floor writes the program's bytes"
