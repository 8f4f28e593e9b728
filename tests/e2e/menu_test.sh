#!/usr/bin/env bash
# Start-up, the gated menu and the exit through the confirmation, in a real 80 x 25 terminal.
source "$(dirname "$0")/lib.sh"

start_pane 25
send "$BIN; echo EXIT=\$?" Enter
wait_for 'Do You Have A Color Monitor'
expect_row 10 "                   Do You Have A Color Monitor [ Y / N ] ?"
expect_unchanged_after x
send y
wait_for 'Press Any Key When Ready'
expect_row 2 "                   Welcome To The - Morvathelin - Program"
expect_row 11 "   * This Program Must Not Be Used In Violation Of Any Lawful Regulations *"
send F5
wait_for 'Please Select'
expect_row 4 "    Initialize  - Enter Keys     -----------------       1"
expect_row 5 "    Exit To System     ---------------------------       7"
expect_row 25 "{Press 1 Or 7}"

# Before a key set exists only 1 and 7 act.
for key in 2 3 4 5 6 0 8 a Z F1 Up Escape; do expect_unchanged_after "$key"; done

send 7
wait_for 'Are You Sure That You Want To Leave'
expect_unchanged_after F2
send n
wait_for '\{Press 1 Or 7\}'
screen | grep -q 'Are You Sure' && fail "the menu was not redrawn after N"
send 7
wait_for 'Are You Sure'
send Y
wait_for 'EXIT=0'
screen | grep -q 'Thanks For Using Morvathelin' || fail "the exit screen is not readable afterwards"

# The terminal is usable again: canonical mode and echo are back.
send "stty -a | tr ' ' '\\n' | grep -E '^-?(icanon|echo)\$' | tr '\\n' ' '; echo" Enter
wait_for '^icanon echo'
echo "ok"
