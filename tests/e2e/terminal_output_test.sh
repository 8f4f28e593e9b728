#!/usr/bin/env bash
# Binary data is not written to a terminal: a binary encrypted file sent to standard output on a
# terminal is refused (before its plaintext is read from that same terminal), and so is a picture;
# through a pipe both are written as ever, and the hexadecimal text of printable keys is shown.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v3_b100_pn8.key" binary.key
cp "$VECTORS/v1_b16_py8.key" printable.key
cp "$VECTORS/v3_b100_pn8.plain" letter.txt

start_pane 25
# The program under a short name, so that each command stays on one row.
send "b=$BIN; clear" Enter
wait_until 10 prompt_shown

# Runs a command after clearing the pane; sets `shown` to what it showed, its rows joined (a long
# line wraps at 80 columns), then "EXIT=" and its status.
runs=0
run_shown() {
  runs=$((runs + 1))
  send "clear; $1; echo EXIT$runs=\$?" Enter
  wait_for "EXIT$runs=" 30
  wait_for_prompt
  shown=$(screen | sed '/^ *$/d' | sed '$d' | tr -d '\n' | sed "s/EXIT$runs=/EXIT=/")
}

refusal='morvathelin: refusing to write binary data to a terminal; give an output file or a redirection'
run_shown '$b encrypt -k binary.key letter.txt -'
[ "$shown" = "$refusal (--force writes it anyway)EXIT=1" ] ||
  fail "a binary encryption reached the terminal"
# Standard input is the terminal too: the refusal comes before anything is read from it.
run_shown '$b encrypt -k binary.key - -'
[ "$shown" = "$refusal (--force writes it anyway)EXIT=1" ] ||
  fail "the plaintext was waited for before the refusal"
run_shown '$b plot -k printable.key --section 1 --values 100 -'
[ "$shown" = "${refusal}EXIT=1" ] || fail "a picture reached the terminal"

# Through a pipe, each is written; printable keys write text, which the terminal shows.
run_shown '$b encrypt -k binary.key letter.txt - | cmp - <($b encrypt -k binary.key - - <letter.txt)'
[ "$shown" = "EXIT=0" ] || fail "a binary encryption was not written to a pipe"
# The pipe's reader takes every byte: one that left early would make the writer's end fail.
run_shown '$b plot -k printable.key --section 1 --values 100 - | cat >piped.png'
[ "$shown" = "EXIT=0" ] && [ "$(head -c 4 piped.png | od -An -c | tr -s ' ')" = " 211 P N G" ] ||
  fail "the picture was not written to a pipe: $shown"
run_shown '$b encrypt -k printable.key letter.txt -'
[[ $shown =~ Morvathelin.*EXIT=0$ ]] || fail "the printable encryption was not shown"
echo ok
