#!/usr/bin/env bash
# A sweep on a terminal shows the key sets done on one row; killed (SIGKILL, no handler runs) and
# started again, or stopped by a write beyond `ulimit -f`, it leaves only whole lines and ends
# with the file of a sweep never stopped.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" v1.key
grid='M=10007..200003:primes:24'
options=(--keys v1.key --grid "$grid" --steps 50000000 --jobs 2)
sweep() { "$BIN" sweep "${options[@]}" "$@"; }

sweep --out whole.jsonl
[ "$(wc -l <whole.jsonl)" -eq 24 ] || fail "the sweep wrote $(wc -l <whole.jsonl) lines"

# The progress line, then the prompt.
start_pane 25
send "clear; $BIN sweep --keys v1.key --grid '$grid' --steps 50000000 --jobs 2 --out shown.jsonl" Enter
wait_for 'sweep .* of 24 key sets' 30
[ "$(screen | grep -c ' of 24 key sets')" -eq 1 ] || fail "the progress line takes more than one row"
wait_for_prompt
cmp whole.jsonl shown.jsonl || fail "the sweep shown on a terminal wrote other lines"

# Killed once some lines are there: whole lines only, and the run started again completes them.
"$BIN" sweep "${options[@]}" --out killed.jsonl 2>/dev/null &
pid=$!
lines_written() { [ -s killed.jsonl ]; }
wait_until 30 lines_written
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[ "$(wc -l <killed.jsonl)" -lt 24 ] || fail "the sweep was done before it was killed"
sweep --out killed.jsonl 2>killed.err || fail "the sweep started again failed: $(cat killed.err)"
cmp whole.jsonl killed.jsonl || fail "the resumed sweep differs from the whole one"

# A write that falls short is taken back: the file holds whole lines only, and the next run
# completes it.
if (ulimit -f 8 && sweep --out limited.jsonl 2>limited.err); then
  fail "the sweep beyond ulimit -f succeeded"
fi
grep -q 'File too large' limited.err || fail "the failure said: $(cat limited.err)"
[ -z "$(tail -c 1 limited.jsonl)" ] || fail "a line was left cut: $(tail -c 80 limited.jsonl)"
sweep --out limited.jsonl || fail "the sweep after the short write failed"
cmp whole.jsonl limited.jsonl || fail "the sweep after the short write differs"
echo PASS
