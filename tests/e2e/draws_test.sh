#!/usr/bin/env bash
# The raw draws of the real binary: to a file, into a pipe whose reader stops early (with SIGPIPE
# handled as the program handles it, and ignored from the start), into dieharder, refused as an
# output onto the key file and onto a terminal.
source "$(dirname "$0")/lib.sh"

cp "$VECTORS/v1_b16_py8.key" "$WORKDIR/k.key"
cd "$WORKDIR"
key_before=$(cksum <k.key)

# N values make N x their width.
"$BIN" draws -k k.key --of x --count 1000 >x.bin
[ "$(stat -c %s x.bin)" -eq 4000 ] || fail "1000 words of x made $(stat -c %s x.bin) bytes"

# A reader that closes the pipe ends an endless run: status 0, and what it took is the start of
# the stream.
set +e
"$BIN" draws -k k.key --of x | head -c 4000 >head.bin
statuses="${PIPESTATUS[*]}"
(trap '' PIPE && "$BIN" draws -k k.key --of bits | head -c 100 >/dev/null)
ignored=$?
set -e
[ "$statuses" = "0 0" ] || fail "draws into head -c ended with statuses $statuses"
[ "$ignored" -eq 0 ] || fail "with SIGPIPE ignored draws ended with status $ignored"
cmp -s x.bin head.bin || fail "the endless stream does not start as the counted one"

# dieharder reads the words from standard input (-g 200) and runs one short test on them, then
# closes the pipe, which ends draws with status 0.
set +e
"$BIN" draws -k k.key --of d1 | dieharder -g 200 -d 0 -t 2000 -p 1 >dieharder.txt 2>&1
statuses="${PIPESTATUS[*]}"
set -e
[ "$statuses" = "0 0" ] || fail "draws into dieharder ended with $statuses: $(cat dieharder.txt)"
grep -q 'stdin_input_raw' dieharder.txt || fail "dieharder did not read standard input"
grep -Eq '^ *diehard_birthdays\| *0\| *2000\| *1\|0\.[0-9]{8}\|' dieharder.txt ||
  fail "dieharder gave no result: $(cat dieharder.txt)"

# Standard output onto the key file, through a descriptor opened for reading and writing.
set +e
"$BIN" draws -k k.key --of x --count 10 1<>k.key 2>err.txt
got=$?
set -e
[ "$got" -eq 1 ] || fail "draws onto the key file ended with status $got"
grep -q 'standard output is the key file' err.txt || fail "said: $(cat err.txt)"
[ "$(cksum <k.key)" = "$key_before" ] || fail "the key file changed"

# A terminal is refused.
start_pane 25
type_line "'$BIN' draws -k k.key --of x; echo status=\$?"
wait_for '^status=1$'
screen | grep -q 'refusing to write binary data to a terminal' || fail "no refusal shown"
