#!/usr/bin/env bash
# A terminal one row short says what it needs, can go on showing rows 2 to 25, and a resize to
# 80 x 25 brings the whole screen back. Standard input that is not a terminal gets a message.
source "$(dirname "$0")/lib.sh"

start_pane 24
send "$BIN; echo EXIT=\$?" Enter
wait_for '80 columns by 25 rows'
# Only Enter goes on; the Enter after the x is its sentinel.
send_ignored x
send Enter
wait_for 'Do You Have A Color Monitor'
# Model row 10 stands on terminal row 9, and the status line on the last row.
expect_screen <<'END'








                   Do You Have A Color Monitor [ Y / N ] ?














{Press Y Or N}
END
tm resize-window -t e2e -x 80 -y 25
wait_size 80 25
wait_for 'Do You Have A Color Monitor'
# Model row 10 stands on terminal row 9, and the status line on the last row.
expect_screen <<'END'









                   Do You Have A Color Monitor [ Y / N ] ?














{Press Y Or N}
END
# Ctrl-C ends the program by its signal, with the terminal restored.
send C-c
wait_for_prompt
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
