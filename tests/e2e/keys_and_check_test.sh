#!/usr/bin/env bash
# Key entry with bad input and a resize mid-dialogue, saving the key file, the negative stream
# check from the menu, and the batch check on the saved file.
source "$(dirname "$0")/lib.sh"

redone_twice() { [ "$(screen | grep -c '^Redo from start$')" -eq 2 ]; }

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
# Asked again under the x's: the prompt asked again after 12abc stood above them all along.
wait_until 10 redone_twice
expect_row 20 "     Key   M     = ?"
expect_row 11 "     Key   M     = ? 12abc"
expect_row 13 "Redo from start"
type_line 1000003

# A resize mid-dialogue redraws the model.
tm resize-window -t e2e -x 100 -y 30
wait_size 100 30
tm resize-window -t e2e -x 80 -y 25
wait_size 80 25
wait_for 'Key   O     = \?'
screen | grep -q 'Enter The Set Of Encryption' || fail "the dialogue was not redrawn after a resize"

for v in 10 28 2.6667 .01 500000 1000 10 1; do type_line "$v"; done
wait_for 'Block Size  = \?'
# 15 is refused and asked again: the row of the block size shows the 16 that followed.
type_line 15
type_line 16
wait_for 'Printable \[ Y / N \]'
wait_for '^     Block Size  = \? 16$'
send y
wait_for '7 / 8'
send 8
wait_for 'These Are The Keys That Will Be Used'
expect_screen <<'END'

     These Are The Keys That Will Be Used

     Key     M         =  1000003
     Key     O         =  10
     Key     R         =  28
     Key     B         =  2.6667
     Key     D         =  .01
     Key     X         =  500000
     Key     Y         =  1000
     Key     Z         =  10
     Begin Key         =  1
     Block Size        =  16
     Printable         =  Y
     Bits 7 / 8        =  8

Are You Absolutely Sure These Are The Keys You Want To Use [ Y / N ] ?
END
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
exit_program

# The batch check reads the same file and reports as the screen does, its counts grouped above the
# summary row.
out=$("$BIN" check --keys "$WORKDIR/keys.txt" --iterations 10000)
expected=$'Iterations: 10,000\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 10000  Iterations'
[ "$out" = "$expected" ] || fail "batch check printed: $out"
set +e
"$BIN" check --keys "$WORKDIR/missing.txt" --iterations 10 2>/dev/null; status=$?
set -e
[ $status -eq 1 ] || fail "a missing key file exits $status"
echo ok
