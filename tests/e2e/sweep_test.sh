#!/usr/bin/env bash
# A sweep on a terminal shows the key sets done on one row; killed (SIGKILL, no handler runs) and
# started again, or stopped by a write beyond `ulimit -f`, it leaves only whole lines and ends
# with the file of a sweep never stopped.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
# Three key sets whose cycles show within a few million steps, and last, on one job, one of M near
# 10^15 that takes every one of the 50 million steps: a run is in its last key set for a while.
list=()
for m in 10007 20011 30011 999999999999989; do
  sed "s/^\"Key   M     = \",.*/\"Key   M     = \",$m/" "$VECTORS/v1_b16_py8.key" >"m$m.key"
  list+=("m$m.key")
done
options=(--steps 50000000 --jobs 1)
sweep() { "$BIN" sweep "${options[@]}" "$@" "${list[@]}"; }
lines_of() { wc -l <"$1"; }

sweep --out whole.jsonl
[ "$(lines_of whole.jsonl)" -eq 4 ] || fail "the sweep wrote $(lines_of whole.jsonl) lines"

# The progress line, then the prompt.
start_pane 25
send "clear; $BIN sweep ${options[*]} --out shown.jsonl ${list[*]}" Enter
wait_for 'sweep .* of 4 key sets' 60
[ "$(screen | grep -c ' of 4 key sets')" -eq 1 ] || fail "the progress line takes more than one row"
wait_until 120 prompt_shown
cmp whole.jsonl shown.jsonl || fail "the sweep shown on a terminal wrote other lines"

# Killed in its last key set: whole lines only, and the run started again completes them.
"$BIN" sweep "${options[@]}" --out killed.jsonl "${list[@]}" 2>/dev/null &
pid=$!
three_lines() { [ -f killed.jsonl ] && [ "$(lines_of killed.jsonl)" -eq 3 ]; }
wait_until 120 three_lines
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[ "$(lines_of killed.jsonl)" -eq 3 ] || fail "the sweep was done before it was killed"
sweep --out killed.jsonl 2>killed.err || fail "the sweep started again failed: $(cat killed.err)"
cmp whole.jsonl killed.jsonl || fail "the resumed sweep differs from the whole one"

# A write that falls short (a line is some 2,200 bytes, the limit 4,096) is taken back: the file
# holds whole lines only, and the next run completes it.
if (ulimit -f 4 && sweep --out limited.jsonl 2>limited.err); then
  fail "the sweep beyond ulimit -f succeeded"
fi
grep -q 'File too large' limited.err || fail "the failure said: $(cat limited.err)"
[ "$(lines_of limited.jsonl)" -eq 1 ] && [ -z "$(tail -c 1 limited.jsonl)" ] ||
  fail "not one whole line: $(tail -c 80 limited.jsonl)"
sweep --out limited.jsonl || fail "the sweep after the short write failed"
cmp whole.jsonl limited.jsonl || fail "the sweep after the short write differs"
echo PASS
