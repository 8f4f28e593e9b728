#!/usr/bin/env bash
# Every signal whose default ends the program, sent to a many-file run held up by its last input
# (a FIFO) once every other output waits for its name: nothing hidden stays, nothing half-written
# stands under a final name, and the run ends by that signal. SIGXFSZ changes nothing (the run
# goes on to its end), and a write beyond the limit on file sizes fails with a message and leaves
# nothing. Where there are no unnamed files, the same for a run of more outputs at once than any
# fixed table of the names to remove would hold. Here the outputs are unnamed files until they are
# whole; then again on a file system without them (skipped when none can be mounted).
source "$(dirname "$0")/lib.sh"
TRIAL_WIDE=5000
source "$(dirname "$0")/crash_trials_lib.sh"

RANDOM=1414
trials_prepare "$WORKDIR/trials" 20
every_signal=(INT TERM HUP QUIT PIPE ALRM USR1 USR2 VTALRM PROF XCPU IO PWR STKFLT RTMIN RTMIN+1
              RTMAX SEGV BUS FPE ILL ABRT TRAP SYS XFSZ)
# Where the outputs are unnamed, no signal can leave one behind: a few kinds are enough there.
some_signals=(INT USR1 RTMIN SEGV XFSZ)

# A write beyond `ulimit -f` (1,024 bytes here): a message that says so, status 1, no file.
file_size_limit_in() {
  local root=$1 out status=0
  out=$(mktemp -d "$root/out.XXXXXX")
  head -c 4000 /dev/urandom >"$WORKDIR/big.txt"
  for form in one many; do
    case $form in
      one) (ulimit -f 1 && exec "$BIN" encrypt --keys "$TRIALS/keys.key" "$WORKDIR/big.txt" \
              "$out/big.txt.enc") 2>"$WORKDIR/err.txt" || status=$? ;;
      many) (ulimit -f 1 && exec "$BIN" encrypt --keys "$TRIALS/keys.key" --out-dir "$out" \
               "$WORKDIR/big.txt" "$TRIALS/wide/w1.txt") 2>"$WORKDIR/err.txt" || status=$? ;;
    esac
    [ "$status" -eq 1 ] || fail "$form file beyond ulimit -f: status $status: $(cat "$WORKDIR/err.txt")"
    grep -q 'big.txt.enc: File too large' \
      "$WORKDIR/err.txt" || fail "$form file beyond ulimit -f: $(cat "$WORKDIR/err.txt")"
    case $form in
      one) [ -z "$(ls -A "$out")" ] || fail "left beyond ulimit -f: $(ls -A "$out")" ;;
      many) [ "$(ls -A "$out")" = w1.txt.enc ] || fail "left beyond ulimit -f: $(ls -A "$out")" ;;
    esac
  done
  rm -r "$out"
}

signals_in() {
  local root=$1 signal
  shift
  for signal in "$@"; do
    trial_stalled encrypt "$signal" "$root" >"$WORKDIR/fault.txt" || fail "$(cat "$WORKDIR/fault.txt")"
  done
  file_size_limit_in "$root"
}

mkdir "$WORKDIR/local"
signals_in "$WORKDIR/local" "${some_signals[@]}"
if trial_fallback_mount "$WORKDIR/fallback" >"$WORKDIR/no-fallback.txt"; then
  signals_in "$TRIAL_FALLBACK" "${every_signal[@]}"
  # The outputs wait together only as far as half the limit of open files lets them.
  [ "$(ulimit -Hn)" -ge $((2 * TRIAL_WIDE + 100)) ] || ulimit -Hn $((2 * TRIAL_WIDE + 100)) 2>/dev/null ||
    echo "not all $TRIAL_WIDE outputs wait at once: the open files' hard limit is $(ulimit -Hn)"
  trial_stalled wide INT "$TRIAL_FALLBACK" >"$WORKDIR/fault.txt" || fail "$(cat "$WORKDIR/fault.txt")"
else
  echo "skipped the named temporary files: $(cat "$WORKDIR/no-fallback.txt")"
fi
echo ok
