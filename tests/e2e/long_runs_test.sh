#!/usr/bin/env bash
# check, plot and orbit take any count, so a count no one would wait for is a run no one waits
# for: on a terminal the progress line shows how far it has come on one row, and Ctrl-C ends the
# run at once by its signal (status 130), with nothing written and nothing left behind.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" keys.key
most=18446744073709551615

# The names in the work folder but the shell's own.
names() { ls -A | grep -v '^\.bash' | tr '\n' ' '; }

start_pane 25
# orbit's count: 800 columns of 32 warm-up steps, 1,000 skipped and 10^12 counted, on every core.
for run in "check --keys keys.key --iterations $most" \
  "plot --keys keys.key --section 1 --values $most out.png" \
  "orbit --keys keys.key --sweep R=20..60 --steps 1000000000000 out.png"; do
  # The line of this run's own count: the one before may still stand until `clear` has run.
  total=18,446,744,073,709,551,615 counted=iterations
  [[ $run == plot* ]] && counted=values
  [[ $run == orbit* ]] && total=800,000,000,825,600 counted=steps
  send "clear; $BIN $run" Enter
  wait_for " of $total $counted" 30
  # One row: the line does not wrap, so every drawing covers the one before.
  [ "$(screen | grep -c " of $total")" -eq 1 ] ||
    fail "the progress line takes more than one row"
  send C-c
  wait_for_prompt
  send "echo STATUS=\$?" Enter
  wait_for 'STATUS=130'
  [ "$(names)" = "keys.key " ] || fail "$run left files behind: $(names)"
done
