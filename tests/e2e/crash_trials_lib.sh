# Runs of the batch tool ended by a signal at a random moment, and what each must leave behind:
# no name in the output folder that the run did not mean to make (a temporary file above all),
# every file under a final name whole (as the one-file form writes it, or the old file it was to
# replace), the inputs as they were, and the exit status of the signal, or 0 when the run ended
# first (and then every output there). Shared by tests/e2e/interrupted_runs_test.sh and
# scripts/crash-trials; source it after lib.sh (BIN, VECTORS).
#
#   trials_prepare DIR FILES    inputs and references in DIR (sets TRIALS)
#   trial_calibrate ROOT        how long an uninterrupted run of each form takes with outputs
#                               under ROOT (sets TRIAL_MS)
#   trial FORM SIGNAL REPLACING DELAY_MS ROOT
#                               one run (its status in TRIAL_STATUS, how long it took in
#                               TRIAL_RUN_MS); on a fault prints it and returns 1

# Below 10,000 bytes and 12 more than a multiple of 16, so that the last block's CR LF CR LF
# completes it: no random character is enciphered and an encrypted file is the same on every run.
trial_size() { echo $((16 * (RANDOM % 625) + 12)); }

# The stream's longest file, so that a run lasts long enough to be caught half-way.
TRIAL_STREAM_COUNT=32767

# Set when a signal may leave named temporary files (SIGKILL where there are no unnamed files):
# they are then counted in TRIAL_LEFT and removed, and the rest is checked as always.
TRIAL_LEFT_ALLOWED=no
TRIAL_LEFT=0

trials_prepare() {
  TRIALS=$1
  local count=$2 i f name
  mkdir -p "$TRIALS/plain" "$TRIALS/enc" "$TRIALS/dec" "$TRIALS/ref"
  cp "$VECTORS/v1_b16_py8.key" "$TRIALS/keys.key"
  for ((i = 1; i <= count; i++)); do
    head -c "$(trial_size)" /dev/urandom >"$TRIALS/plain/l$i.txt"
  done
  # The references come from the one-file form; the encrypted ones are the decrypt runs' inputs.
  for f in "$TRIALS"/plain/*; do
    name=${f##*/}
    "$BIN" encrypt --keys "$TRIALS/keys.key" "$f" "$TRIALS/enc/$name.enc"
    "$BIN" decrypt --keys "$TRIALS/keys.key" "$TRIALS/enc/$name.enc" "$TRIALS/dec/$name"
  done
  (cd "$TRIALS/enc" && sha256sum -- *) >"$TRIALS/ref/encrypt.sums"
  (cd "$TRIALS/dec" && sha256sum -- *) >"$TRIALS/ref/decrypt.sums"
  "$BIN" stream --keys "$TRIALS/keys.key" --count "$TRIAL_STREAM_COUNT" "$TRIALS/ref/stream.txt"
  trial_stampless "$TRIALS/ref/stream.txt" >"$TRIALS/ref/stream.sum"
  printf 'stream.txt\n' >"$TRIALS/ref/stream.names"
  cut -c 67- "$TRIALS/ref/encrypt.sums" >"$TRIALS/ref/encrypt.names"
  cut -c 67- "$TRIALS/ref/decrypt.sums" >"$TRIALS/ref/decrypt.names"
  trial_inputs >"$TRIALS/ref/inputs"
}

# The stream file but for its second line, which holds the time and date of the run.
trial_stampless() { sed 2d "$1" | sha256sum | cut -d ' ' -f 1; }

# Every input of every form, hidden names included, with its bytes.
trial_inputs() {
  (cd "$TRIALS" && ls -A plain enc && sha256sum keys.key plain/* enc/*)
}

trial_calibrate() {
  local root=$1 form
  declare -gA TRIAL_MS
  for form in encrypt decrypt stream; do
    trial "$form" none no 0 "$root" || return 1
    TRIAL_MS[$form]=$TRIAL_RUN_MS
  done
}

trial() {
  local form=$1 signal=$2 replacing=$3 delay=$4 root=$5
  local out pid status=0 expected name left start
  local -a args seeded=()
  out=$(mktemp -d "$root/out.XXXXXX")
  case $form in
    encrypt) args=(--keys "$TRIALS/keys.key" --out-dir "$out" --jobs 4 "$TRIALS"/plain/*) ;;
    decrypt) args=(--keys "$TRIALS/keys.key" --out-dir "$out" --jobs 4 "$TRIALS"/enc/*) ;;
    stream) args=(--keys "$TRIALS/keys.key" --count "$TRIAL_STREAM_COUNT" "$out/stream.txt") ;;
  esac
  if [ "$replacing" = yes ]; then
    # Old files under every tenth name: each must be there whole, old or new, at any moment.
    mapfile -t seeded < <(awk 'NR % 10 == 1' "$TRIALS/ref/$form.names")
    for name in "${seeded[@]}"; do printf 'old %s\n' "$name" >"$out/$name"; done
    (cd "$out" && sha256sum -- "${seeded[@]}") >"$TRIALS/seeded.sums"
    args=(--overwrite "${args[@]}")
  fi

  # A shell without job control starts its background commands with SIGINT and SIGQUIT
  # ignored, which the program rightly keeps ignored: give them their default back.
  start=$EPOCHREALTIME
  env --default-signal=INT,QUIT "$BIN" "$form" "${args[@]}" >/dev/null 2>"$TRIALS/err.txt" &
  pid=$!
  if [ "$signal" != none ]; then
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    # The shell may have reaped a run that ended first.
    kill -s "$signal" "$pid" 2>/dev/null || true
  fi
  # (Quiet: the shell's own line for a job ended by a signal.)
  wait "$pid" 2>/dev/null || status=$?
  TRIAL_STATUS=$status
  TRIAL_RUN_MS=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))

  local what="$form, SIG$signal after $delay ms, replacing: $replacing"
  if [ "$status" -ne 0 ] && { [ "$signal" = none ] || [ "$status" -ne $((128 + $(kill -l "$signal"))) ]; }; then
    echo "$what: exit status $status: $(head -3 "$TRIALS/err.txt")"
    return 1
  fi
  if [ "$TRIAL_LEFT_ALLOWED" = yes ]; then
    left=$(find "$out" -mindepth 1 -maxdepth 1 -name '.morv-*.tmp' | wc -l)
    TRIAL_LEFT=$((TRIAL_LEFT + left))
    find "$out" -mindepth 1 -maxdepth 1 -name '.morv-*.tmp' -delete
  fi
  if ls -A "$out" | grep -vxF -f "$TRIALS/ref/$form.names" >"$TRIALS/stray.txt"; then
    echo "$what: left in the output folder: $(head -5 "$TRIALS/stray.txt" | tr '\n' ' ')"
    return 1
  fi

  # What may stand under each name: the reference, or the old file placed there.
  if [ "$form" = stream ]; then
    if [ -e "$out/stream.txt" ] && [ "$(trial_stampless "$out/stream.txt")" != "$(cat "$TRIALS/ref/stream.sum")" ] &&
      ! { [ "$replacing" = yes ] && [ "$(cat "$out/stream.txt")" = "old stream.txt" ]; }; then
      echo "$what: stream.txt is neither the whole stream nor the old file ($(wc -c <"$out/stream.txt") bytes)"
      return 1
    fi
    if [ "$status" -eq 0 ] && ! [ "$(trial_stampless "$out/stream.txt")" = "$(cat "$TRIALS/ref/stream.sum")" ]; then
      echo "$what: the run ended 0 without the whole stream"
      return 1
    fi
  else
    expected=$TRIALS/ref/$form.sums
    cp "$expected" "$TRIALS/accepted.sums"
    [ "$replacing" = no ] || cat "$TRIALS/seeded.sums" >>"$TRIALS/accepted.sums"
    if [ -n "$(ls -A "$out")" ]; then
      (cd "$out" && sha256sum -- *) >"$TRIALS/found.sums"
    else
      : >"$TRIALS/found.sums"
    fi
    if grep -vxF -f "$TRIALS/accepted.sums" "$TRIALS/found.sums" >"$TRIALS/broken.txt"; then
      echo "$what: not whole: $(cut -c 67- "$TRIALS/broken.txt" | head -5 | tr '\n' ' ')"
      return 1
    fi
    if [ "$status" -eq 0 ] && ! cmp -s <(sort "$TRIALS/found.sums") <(sort "$expected"); then
      echo "$what: the run ended 0 without every output: $(head -3 "$TRIALS/err.txt")"
      return 1
    fi
  fi
  if ! cmp -s <(trial_inputs) "$TRIALS/ref/inputs"; then
    echo "$what: an input was changed"
    return 1
  fi
  rm -rf "$out"
}

# A folder on a file system without unnamed files, where the writer falls back to named
# temporary files: a FUSE mount (bindfs) of a folder under DIR, as the kernel asks a FUSE file
# system for no unnamed file that it has no call for. Sets TRIAL_FALLBACK to it, or prints why
# there is none and returns 1. The mount goes when the script ends.
trial_fallback_mount() {
  local dir=$1
  if ! command -v bindfs >/dev/null; then
    echo "no bindfs here (Debian's package bindfs)"
    return 1
  fi
  mkdir -p "$dir/back" "$dir/mounted"
  if ! bindfs "$dir/back" "$dir/mounted" 2>"$dir/mount.err"; then
    echo "bindfs could not mount: $(head -1 "$dir/mount.err")"
    return 1
  fi
  TRIAL_FALLBACK=$dir/mounted
  trap 'fusermount -u "$TRIAL_FALLBACK" 2>/dev/null || umount -l "$TRIAL_FALLBACK"; cleanup' EXIT
}
