#!/usr/bin/env bash
# check and plot take any count, so a count no one would wait for is a run no one waits for: on a
# terminal the progress line shows how far it has come on one row, and Ctrl-C ends the run at once
# by its signal (status 130), with nothing written and nothing left behind.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" keys.key
most=18446744073709551615

# The names in the work folder but the shell's own.
names() { ls -A | grep -v '^\.bash' | tr '\n' ' '; }

start_pane 25
for run in "check --keys keys.key --iterations $most" \
  "plot --keys keys.key --section 1 --values $most out.png"; do
  # The line of this run's own count: the one before may still stand until `clear` has run.
  counted=iterations
  [[ $run == plot* ]] && counted=values
  send "clear; $BIN $run" Enter
  wait_for " of 18,446,744,073,709,551,615 $counted" 30
  # One row: the line does not wrap, so every drawing covers the one before.
  [ "$(screen | grep -c ' of 18,446,744,073,709,551,615')" -eq 1 ] ||
    fail "the progress line takes more than one row"
  send C-c
  wait_for_prompt
  send "echo STATUS=\$?" Enter
  wait_for 'STATUS=130'
  [ "$(names)" = "keys.key " ] || fail "$run left files behind: $(names)"
done
