#!/usr/bin/env bash
# The rough edges of real terminals: bytes the locale cannot decode among fast keys, characters
# without a code page glyph in a file name, terminal types that cannot show the screens, and the
# too-small notice at a few sizes.
source "$(dirname "$0")/lib.sh"

# Bash drops the rest of a command line whose program ended by Ctrl-C, so the status is asked for.
end_by_ctrl_c() {
  send C-c
  wait_for_prompt
  send "echo STATUS=\$?" Enter
  wait_for 'STATUS=130'
}

# Each scenario gets a tmux server of its own: a new one on the socket of one just killed can meet
# it still exiting.
new_server() {
  tm kill-server 2>/dev/null || true
  SOCKET="morv-e2e-$$-$RANDOM"
}

to_key_m() {
  wait_for 'Do You Have A Color Monitor'
  send n
  wait_for 'Press Any Key When Ready'
  send Space
  wait_for 'Please Select'
  send 1
  wait_for 'F / K'
  send k
  wait_for 'Key   M     = \?'
}

# In the C locale the two bytes of an e acute are no characters: each stands as '?', and the keys
# typed after them in the same burst are all there.
start_pane 25
send "LANG=C LC_ALL=C $BIN; echo EXIT=\$?" Enter
to_key_m
send -l "$(printf '5\303\2517\r8\r')"
wait_for 'Key   O     = \?'
expect_row 11 "     Key   M     = ? 5??7"
expect_row 13 "Redo from start"
expect_row 14 "     Key   M     = ? 8"
end_by_ctrl_c
new_server

# In UTF-8 a stray byte and a character without a glyph stand as '?' too; a file name holding one
# is refused, and no file is written under what is left of the name.
start_pane 25
send "LANG=C.UTF-8 $BIN; echo EXIT=\$?" Enter
to_key_m
send -l 1000003
send Enter
send -l 1
send -H ff
send -l '日0'
send Enter
wait_for 'Redo from start'
expect_row 12 "     Key   O     = ? 1??0"
for v in 10 28 2.6667 .01 500000 1000 10 1 16; do
  send -l "$v"
  send Enter
done
wait_for 'Printable \[ Y / N \]'
send y
wait_for '7 / 8'
send 8
wait_for 'These Are The Keys That Will Be Used'
send Y
wait_for 'Save This Information'
send Y
wait_for 'What File Name Would You Like'
send -l '日本.txt'
send Enter
wait_for 'EXIT=1'
screen | grep -q 'failure: Bad file name' || fail "the name was not refused as a bad file name"
[ -z "$(ls -A "$WORKDIR" | grep -v '^\.bash')" ] || fail "a file was written: $(ls -A "$WORKDIR")"
new_server

# A terminal that cannot place the cursor, or no terminal type at all, is refused before anything
# reaches the terminal (not even the request to grow to 25 rows).
for type in dumb no-such-terminal ''; do
  set +e
  out=$(timeout 10 script -qec "stty rows 24 cols 80; env TERM='$type' '$BIN'" /dev/null </dev/null)
  status=$?
  set -e
  [ $status -eq 1 ] || fail "TERM='$type' exited $status"
  case $out in *$'\033'*) fail "TERM='$type' sent escape sequences: $(printf %q "$out")" ;; esac
  if [ -z "$type" ]; then
    grep -q 'TERM is not set' <<<"$out" || fail "no message for an unset TERM: $out"
  else
    grep -q "cannot use the terminal type \"$type\"" <<<"$out" || fail "no message: $out"
  fi
done

# The too-small notice wraps to the width there is and keeps its Enter hint.
notice_text() { screen | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
start_pane 25
tm resize-window -t e2e -x 60 -y 20
wait_size 60 20
send "$BIN; echo EXIT=\$?" Enter
wait_for 'Morvathelin needs'
[ "$(notice_text)" = "Morvathelin needs a terminal of 80 columns by 25 rows. This one is 60 by 20: make it larger, or press Enter to go on anyway." ] ||
  fail "60 x 20 notice: $(notice_text)"
tm resize-window -t e2e -x 40 -y 10
wait_size 40 10
wait_for 'This one is 40 by 10'
[ "$(notice_text)" = "Morvathelin needs a terminal of 80 columns by 25 rows. This one is 40 by 10: make it larger, or press Enter to go on anyway." ] ||
  fail "40 x 10 notice: $(notice_text)"
tm resize-window -t e2e -x 20 -y 2
wait_size 20 2
wait_for 'Press Enter to go on'
tm resize-window -t e2e -x 80 -y 25
wait_size 80 25
wait_for 'Do You Have A Color Monitor'
end_by_ctrl_c
echo ok
