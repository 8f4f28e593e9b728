#!/usr/bin/env bash
# Key entry with bad input and a resize mid-dialogue, saving the key file, the negative stream
# check from the menu, and the batch check on the saved file.
source "$(dirname "$0")/lib.sh"

start_pane 25
start_program n
send 1
wait_for 'F / K'
send F3
send k
wait_for 'Key   M     = \?'

# Wrong entries are asked again; function keys and control characters change nothing.
send F1 Up C-a
type_line "12abc"
wait_for 'Redo from start'
type_line "$(printf 'x%.0s' {1..300})"
wait_for '^     Key   M     = \? ?$'
expect_row 11 "     Key   M     = ? 12abc"
expect_row 13 "Redo from start"
type_line 1000003

# A resize mid-dialogue redraws the model.
tm resize-window -t e2e -x 100 -y 30
sleep 0.3
tm resize-window -t e2e -x 80 -y 25
sleep 0.3
wait_for 'Key   O     = \?'
screen | grep -q 'Enter The Set Of Encryption' || fail "the dialogue was not redrawn after a resize"

for v in 10 28 2.6667 .01 500000 1000 10 1; do type_line "$v"; done
wait_for 'Block Size  = \?'
type_line 15
sleep 0.2
wait_for '^     Block Size  = \? ?$'
type_line 16
wait_for 'Printable \[ Y / N \]'
send y
wait_for '7 / 8'
send 8
wait_for 'These Are The Keys That Will Be Used'
expect_row 4 "     Key     M         =  1000003"
expect_row 8 "     Key     D         =  .01"
send Y
wait_for 'Save This Information'
send Y
wait_for 'What File Name Would You Like'
type_line "keys.txt"
wait_for 'One Line Comment'
type_line "e2e, with commas"
wait_for '\{Press 1,\.\.\.7\}'
[ -f "$WORKDIR/keys.txt" ] || fail "the key file was not written"
[ "$(stat -c %a "$WORKDIR/keys.txt")" = 600 ] || fail "the key file is not private"
head -c 18 "$WORKDIR/keys.txt" | grep -q '^e2e, with commas' || fail "comment line"

send 6
wait_for 'Now Checking For Negative Stream Errors'
wait_for 'Iterations =  [0-9]{4,}'
expect_row 25 "{Press Any Key To End}"
send Space
wait_for 'There Were No Errors In'
wait_for 'Press Any Key To Return'
send Space
wait_for '\{Press 1,\.\.\.7\}'
send 7
wait_for 'Are You Sure'
send y
wait_for 'EXIT=0'

# The batch check reads the same file and reports as the screen does.
out=$("$BIN" check --keys "$WORKDIR/keys.txt" --iterations 10000)
expected=$'Iterations: 10000\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 10000  Iterations'
[ "$out" = "$expected" ] || fail "batch check printed: $out"
set +e
"$BIN" check --keys "$WORKDIR/missing.txt" --iterations 10 2>/dev/null; status=$?
set -e
[ $status -eq 1 ] || fail "a missing key file exits $status"
echo ok
