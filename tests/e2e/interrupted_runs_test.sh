#!/usr/bin/env bash
# The many-file form both ways and the stream, ended by SIGINT, SIGTERM and SIGHUP at random
# moments, into a new folder and over old files, and the one-file form both ways and keygen, ended
# by SIGTERM or SIGUSR1: no temporary file stays, nothing half-written stands under a final name,
# the inputs are as they were, the status is the signal's. Here the outputs are unnamed files until
# they are whole; then again on a file system without them, where the signal handlers must remove
# the named temporary files (skipped when none can be mounted). tests/e2e/ending_signals_test.sh
# sends every ending signal at a chosen moment; scripts/crash-trials does all of it at length.
source "$(dirname "$0")/lib.sh"
# The wide form is tried in ending_signals_test.sh; keygen's analysis is kept short.
TRIAL_WIDE=16
TRIAL_KEYGEN_STEPS=5000000
source "$(dirname "$0")/crash_trials_lib.sh"

RANDOM=2718
trials_prepare "$WORKDIR/trials" 200

# A trial of FORM by SIGNAL both ways, at a moment within the run or just after it.
both_ways() {
  local form=$1 signal=$2 root=$3 replacing
  for replacing in no yes; do
    trial "$form" "$signal" "$replacing" $((RANDOM % (TRIAL_MS[$form] * 5 / 4 + 1))) "$root" \
      >"$WORKDIR/fault.txt" || fail "$(cat "$WORKDIR/fault.txt")"
  done
}

trials_in() {
  local root=$1 form signal
  trial_calibrate "$root" encrypt decrypt stream encrypt1 decrypt1 keygen >"$WORKDIR/fault.txt" ||
    fail "$(cat "$WORKDIR/fault.txt")"
  for form in encrypt decrypt stream; do
    for signal in INT TERM HUP; do both_ways "$form" "$signal" "$root"; done
  done
  both_ways encrypt1 TERM "$root"
  both_ways decrypt1 USR1 "$root"
  both_ways keygen TERM "$root"
}

mkdir "$WORKDIR/local"
trials_in "$WORKDIR/local"
if trial_fallback_mount "$WORKDIR/fallback" >"$WORKDIR/no-fallback.txt"; then
  trials_in "$TRIAL_FALLBACK"
else
  echo "skipped the named temporary files: $(cat "$WORKDIR/no-fallback.txt")"
fi
echo ok
