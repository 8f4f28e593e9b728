#!/usr/bin/env bash
# The many-file form both ways and the stream, ended by SIGINT, SIGTERM and SIGHUP at random
# moments, into a new folder and over old files: no temporary file stays, nothing half-written
# stands under a final name, the inputs are as they were, the status is the signal's. Here the
# outputs are unnamed files until they are whole; then again on a file system without them, where
# the signal handlers must remove the named temporary files (skipped when none can be mounted).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/crash_trials_lib.sh"

RANDOM=2718
trials_prepare "$WORKDIR/trials" 200

# Every form with every signal, both ways, at a moment within the run or just after it.
trials_in() {
  local root=$1 form signal replacing
  trial_calibrate "$root" >"$WORKDIR/fault.txt" || fail "$(cat "$WORKDIR/fault.txt")"
  for form in encrypt decrypt stream; do
    for signal in INT TERM HUP; do
      for replacing in no yes; do
        trial "$form" "$signal" "$replacing" $((RANDOM % (TRIAL_MS[$form] * 5 / 4 + 1))) "$root" \
          >"$WORKDIR/fault.txt" || fail "$(cat "$WORKDIR/fault.txt")"
      done
    done
  done
}

mkdir "$WORKDIR/local"
trials_in "$WORKDIR/local"
if trial_fallback_mount "$WORKDIR/fallback" >"$WORKDIR/no-fallback.txt"; then
  trials_in "$TRIAL_FALLBACK"
else
  echo "skipped the named temporary files: $(cat "$WORKDIR/no-fallback.txt")"
fi
echo ok
