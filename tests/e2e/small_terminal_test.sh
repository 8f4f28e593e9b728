#!/usr/bin/env bash
# A terminal one row short says what it needs, can go on showing rows 2 to 25, and a resize to
# 80 x 25 brings the whole screen back. Standard input that is not a terminal gets a message.
source "$(dirname "$0")/lib.sh"

start_pane 24
send "$BIN; echo EXIT=\$?" Enter
wait_for '80 columns by 25 rows'
send x
sleep 0.2
screen | grep -q 'Do You Have A Color Monitor' && fail "a key other than Enter went on"
send Enter
wait_for 'Do You Have A Color Monitor'
# Model row 10 stands on terminal row 9, and the status line on the last row.
expect_row 9 "                   Do You Have A Color Monitor [ Y / N ] ?"
expect_row 24 "{Press Y Or N}"
tm resize-window -t e2e -x 80 -y 25
sleep 0.3
wait_for 'Do You Have A Color Monitor'
expect_row 10 "                   Do You Have A Color Monitor [ Y / N ] ?"
# Ctrl-C ends the program by its signal, with the terminal restored.
send C-c
sleep 0.3
send "echo STATUS=\$?" Enter
wait_for 'STATUS=130'
send "stty -a | tr ' ' '\\n' | grep -E '^-?(icanon|echo)\$' | tr '\\n' ' '; echo" Enter
wait_for '^icanon echo'

set +e
out=$(echo y | "$BIN" 2>&1); status=$?
set -e
[ $status -ne 0 ] || fail "piped input exited 0"
echo "$out" | grep -q 'needs a terminal' || fail "no clear message for piped input: $out"
echo ok
