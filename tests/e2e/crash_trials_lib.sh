# Runs of the batch tool ended by a signal at a random moment, and what each must leave behind:
# no name in the output folder that the run did not mean to make (a temporary file above all),
# every file under a final name whole (as the one-file form writes it, or the old file it was to
# replace), the inputs as they were, and the exit status of the signal, or 0 when the run ended
# first (and then every output there). Shared by tests/e2e/interrupted_runs_test.sh,
# tests/e2e/ending_signals_test.sh and scripts/crash-trials; source it after lib.sh (BIN, VECTORS).
#
#   trials_prepare DIR FILES    inputs and references in DIR (sets TRIALS)
#   trial_calibrate ROOT [FORM...]
#                               how long an uninterrupted run of each form takes with outputs
#                               under ROOT (sets TRIAL_MS; every form of TRIAL_FORMS by default)
#   trial FORM SIGNAL REPLACING DELAY_MS ROOT
#                               one run (its status in TRIAL_STATUS, how long it took in
#                               TRIAL_RUN_MS); on a fault prints it and returns 1
#   trial_stalled FORM SIGNAL ROOT
#                               one run of a many-file form held up by its last input, a FIFO,
#                               until every other output waits in the folder; then the signal
#
# The forms: encrypt and decrypt (the many-file form, FILES inputs), stream, encrypt1 and
# decrypt1 (the one-file form, of the first input), keygen, and wide (the many-file form of
# TRIAL_WIDE small files: more outputs at once than any fixed table of names would hold).

# Below 10,000 bytes and 12 more than a multiple of 16, so that the last block's CR LF CR LF
# completes it: no random character is enciphered and an encrypted file is the same on every run.
trial_size() { echo $((16 * (RANDOM % 625) + 12)); }

TRIAL_FORMS=(encrypt decrypt stream encrypt1 decrypt1 keygen wide)

# The stream's longest file, so that a run lasts long enough to be caught half-way.
TRIAL_STREAM_COUNT=32767
# Steps of keygen's analysis: a run of a few tenths of a second, to be caught half-way.
TRIAL_KEYGEN_STEPS=${TRIAL_KEYGEN_STEPS:-20000000}
# The wide form's inputs: the signal handlers once held 4,096 names and let the rest go unseen.
TRIAL_WIDE=${TRIAL_WIDE:-5000}
# Seconds a run may take to end after its signal (or, not signalled, at all) before it counts as
# hung; its threads are then shown. The handlers wait at most 10 s for a file being made.
TRIAL_DEADLINE=${TRIAL_DEADLINE:-60}

# Set when a signal may leave temporary files (SIGKILL): they are then counted in TRIAL_LEFT and
# removed, and the rest is checked as always.
TRIAL_LEFT_ALLOWED=no
TRIAL_LEFT=0

trials_prepare() {
  TRIALS=$1
  local count=$2 i f name
  mkdir -p "$TRIALS/plain" "$TRIALS/enc" "$TRIALS/dec" "$TRIALS/ref" "$TRIALS/wide" \
    "$TRIALS/wide.ref"
  cp "$VECTORS/v1_b16_py8.key" "$TRIALS/keys.key"
  for ((i = 1; i <= count; i++)); do
    head -c "$(trial_size)" /dev/urandom >"$TRIALS/plain/l$i.txt"
  done
  # 28 bytes each (16 + 12, as above).
  for ((i = 1; i <= TRIAL_WIDE; i++)); do printf 'w%026d\n' "$i" >"$TRIALS/wide/w$i.txt"; done
  # The references come from the one-file form; the encrypted ones are the decrypt runs' inputs.
  for f in "$TRIALS"/plain/*; do
    name=${f##*/}
    "$BIN" encrypt --keys "$TRIALS/keys.key" "$f" "$TRIALS/enc/$name.enc"
    "$BIN" decrypt --keys "$TRIALS/keys.key" "$TRIALS/enc/$name.enc" "$TRIALS/dec/$name"
  done
  # Thousands of one-file runs would take long: the many-file form writes each file as the
  # one-file form does (tests/e2e/many_files_test.sh holds it to that).
  "$BIN" encrypt --keys "$TRIALS/keys.key" --out-dir "$TRIALS/wide.ref" "$TRIALS"/wide/* \
    2>"$TRIALS/err.txt" || { cat "$TRIALS/err.txt" >&2; return 1; }
  (cd "$TRIALS/enc" && sha256sum -- *) >"$TRIALS/ref/encrypt.sums"
  (cd "$TRIALS/dec" && sha256sum -- *) >"$TRIALS/ref/decrypt.sums"
  (cd "$TRIALS/wide.ref" && sha256sum -- *) >"$TRIALS/ref/wide.sums"
  rm -r "$TRIALS/wide.ref"
  awk '$2 == "l1.txt.enc"' "$TRIALS/ref/encrypt.sums" >"$TRIALS/ref/encrypt1.sums"
  awk '$2 == "l1.txt"' "$TRIALS/ref/decrypt.sums" >"$TRIALS/ref/decrypt1.sums"
  "$BIN" stream --keys "$TRIALS/keys.key" --count "$TRIAL_STREAM_COUNT" "$TRIALS/ref/stream.txt"
  trial_stampless "$TRIALS/ref/stream.txt" >"$TRIALS/ref/stream.sum"
  printf 'stream.txt\n' >"$TRIALS/ref/stream.names"
  printf 'keys.key\n' >"$TRIALS/ref/keygen.names"
  for form in encrypt decrypt wide encrypt1 decrypt1; do
    cut -c 67- "$TRIALS/ref/$form.sums" >"$TRIALS/ref/$form.names"
  done
  trial_inputs any >"$TRIALS/ref/inputs"
  trial_inputs wide >"$TRIALS/ref/inputs.wide"
  # A pipe that no one writes, open at both ends: reading it with a timeout is a pause that needs
  # no process of its own (see trial_nap).
  mkfifo "$TRIALS/nap.fifo"
  exec {TRIAL_NAP}<>"$TRIALS/nap.fifo"
}

# A pause of about 10 ms between two looks at a run.
trial_nap() { read -r -t 0.01 -u "$TRIAL_NAP" _ || true; }

# The stream file but for its second line, which holds the time and date of the run.
trial_stampless() { sed 2d "$1" | sha256sum | cut -d ' ' -f 1; }

# The inputs of FORM (every form but wide, or wide), hidden names included, with their bytes.
trial_inputs() {
  if [ "$1" = wide ]; then
    (cd "$TRIALS" && ls -A wide && sha256sum keys.key && cat wide/* | sha256sum)
  else
    (cd "$TRIALS" && ls -A plain enc && sha256sum keys.key plain/* enc/*)
  fi
}

trial_calibrate() {
  local root=$1 form
  shift
  declare -gA TRIAL_MS
  for form in "${@:-${TRIAL_FORMS[@]}}"; do
    trial "$form" none no 0 "$root" || return 1
    TRIAL_MS[$form]=$TRIAL_RUN_MS
  done
}

# The arguments of a run of FORM into the folder OUT (sets TRIAL_ARGS).
trial_args() {
  local form=$1 out=$2
  local keys=(--keys "$TRIALS/keys.key")
  case $form in
    encrypt) TRIAL_ARGS=(encrypt "${keys[@]}" --out-dir "$out" --jobs 4 "$TRIALS"/plain/*) ;;
    decrypt) TRIAL_ARGS=(decrypt "${keys[@]}" --out-dir "$out" --jobs 4 "$TRIALS"/enc/*) ;;
    wide) TRIAL_ARGS=(encrypt "${keys[@]}" --out-dir "$out" --jobs 4 "$TRIALS"/wide/*) ;;
    stream) TRIAL_ARGS=(stream "${keys[@]}" --count "$TRIAL_STREAM_COUNT" "$out/stream.txt") ;;
    encrypt1) TRIAL_ARGS=(encrypt "${keys[@]}" "$TRIALS/plain/l1.txt" "$out/l1.txt.enc") ;;
    decrypt1) TRIAL_ARGS=(decrypt "${keys[@]}" "$TRIALS/enc/l1.txt.enc" "$out/l1.txt") ;;
    keygen) TRIAL_ARGS=(keygen --steps "$TRIAL_KEYGEN_STEPS" --block-size 64 "$out/keys.key") ;;
  esac
}

# Old files under every tenth name of FORM in OUT: each must be there whole, old or new, at any
# moment. Adds --overwrite to TRIAL_ARGS.
trial_seed() {
  local form=$1 out=$2 name
  local -a seeded
  mapfile -t seeded < <(awk 'NR % 10 == 1' "$TRIALS/ref/$form.names")
  for name in "${seeded[@]}"; do printf 'old %s\n' "$name" >"$out/$name"; done
  (cd "$out" && sha256sum -- "${seeded[@]}") >"$TRIALS/seeded.sums"
  TRIAL_ARGS=("${TRIAL_ARGS[0]}" --overwrite "${TRIAL_ARGS[@]:1}")
}

# Starts the run of TRIAL_ARGS (sets TRIAL_PID and TRIAL_STAMP, its start time in /proc, so that
# a later look at the number finds the same process).
trial_start() {
  # The run gets none of the descriptors of this script's pipes (a FIFO's writer, held open by
  # the run, would keep it from ever seeing the FIFO's end). A shell without job control starts
  # its background commands with SIGINT and SIGQUIT ignored, which the program rightly keeps
  # ignored: give them their default back.
  (
    exec {TRIAL_NAP}>&-
    [ -z "${TRIAL_HOLDER:-}" ] || exec {TRIAL_HOLDER}>&-
    exec env --default-signal=INT,QUIT "$BIN" "${TRIAL_ARGS[@]}" >/dev/null 2>"$TRIALS/err.txt"
  ) &
  TRIAL_PID=$!
  TRIAL_STAMP=
  local stat
  if read -r stat 2>/dev/null <"/proc/$TRIAL_PID/stat"; then
    # The fields after the name, which is in parentheses: the start time is the 20th.
    set -- ${stat##*) }
    TRIAL_STAMP=${20}
  fi
}

# Whether the run TRIAL_PID is still going: there, not ended, and the same process.
trial_alive() {
  local stat
  read -r stat 2>/dev/null <"/proc/$TRIAL_PID/stat" || return 1
  set -- ${stat##*) }
  [ "$1" != Z ] && [ "${20}" = "$TRIAL_STAMP" ]
}

# Waits for the run TRIAL_PID to end, at most TRIAL_DEADLINE seconds; its exit status goes to
# TRIAL_STATUS. A run still going then is shown thread by thread, killed, and 1 is returned.
trial_wait() {
  local limit=$((${EPOCHREALTIME/./} + TRIAL_DEADLINE * 1000000))
  TRIAL_STATUS=0
  while trial_alive; do
    if [ "${EPOCHREALTIME/./}" -ge "$limit" ]; then
      echo "still running $TRIAL_DEADLINE s after the signal; where its threads were:"
      trial_threads "$TRIAL_PID"
      kill -s KILL "$TRIAL_PID" 2>/dev/null || true
      wait "$TRIAL_PID" 2>/dev/null || true
      return 1
    fi
    trial_nap
  done
  # (Quiet: the shell's own line for a job ended by a signal.)
  wait "$TRIAL_PID" 2>/dev/null || TRIAL_STATUS=$?
}

# Each thread of process PID: its name, state, the kernel function it waits in, its system call
# and, where the kernel shows it, its kernel stack.
trial_threads() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '  thread %s (%s): state %s, waiting in %s, system call %s\n' "${task##*/}" \
      "$(cat "$task/comm" 2>/dev/null)" "$(awk '{print $3}' "$task/stat" 2>/dev/null)" \
      "$(cat "$task/wchan" 2>/dev/null)" "$(cut -d ' ' -f 1 "$task/syscall" 2>/dev/null)"
    sed 's/^/      /' "$task/stack" 2>/dev/null | head -8 || true
  done
}

trial() {
  local form=$1 signal=$2 replacing=$3 delay=$4 root=$5
  local out start
  out=$(mktemp -d "$root/out.XXXXXX")
  trial_args "$form" "$out"
  [ "$replacing" = no ] || trial_seed "$form" "$out"
  start=$EPOCHREALTIME
  trial_start
  if [ "$signal" != none ]; then
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    # The shell may have reaped a run that ended first.
    kill -s "$signal" "$TRIAL_PID" 2>/dev/null || true
  fi
  local what="$form, SIG$signal after $delay ms, replacing: $replacing"
  if ! trial_wait >"$TRIALS/hung.txt"; then
    echo "$what: $(cat "$TRIALS/hung.txt")"
    return 1
  fi
  TRIAL_RUN_MS=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  trial_check "$form" "$signal" "$replacing" "$out" "$what"
}

trial_stalled() {
  local form=$1 signal=$2 root=$3
  local out fifo made wanted limit
  out=$(mktemp -d "$root/out.XXXXXX")
  fifo=$TRIALS/stall.fifo
  rm -f "$fifo"
  mkfifo "$fifo"
  trial_args "$form" "$out"
  TRIAL_ARGS+=("$fifo")
  # Open at both ends, so that the run's read of it waits for bytes instead of for a writer.
  exec {TRIAL_HOLDER}<>"$fifo"
  trial_start
  wanted=$(wc -l <"$TRIALS/ref/$form.names")
  local what="$form held up by a FIFO, SIG$signal once $wanted outputs waited"
  limit=$((${EPOCHREALTIME/./} + TRIAL_DEADLINE * 1000000))
  # Every output but the FIFO's waits for its name: under a hidden name, or unnamed and open.
  while made=$(($(ls -A "$out" | wc -l) + $(find "/proc/$TRIAL_PID/fd" -lname "$out/*" 2>/dev/null | wc -l)))
    [ "$made" -lt "$wanted" ]; do
    if [ "${EPOCHREALTIME/./}" -ge "$limit" ] || ! trial_alive; then
      kill -s KILL "$TRIAL_PID" 2>/dev/null || true
      wait "$TRIAL_PID" 2>/dev/null || true
      trial_release
      echo "$what: only $made outputs were made: $(head -3 "$TRIALS/err.txt")"
      return 1
    fi
    trial_nap
  done
  kill -s "$signal" "$TRIAL_PID"
  # SIGXFSZ is to change nothing: the FIFO's end then lets the run finish.
  [ "$signal" != XFSZ ] || trial_release
  if ! trial_wait >"$TRIALS/hung.txt"; then
    trial_release
    echo "$what: $(cat "$TRIALS/hung.txt")"
    return 1
  fi
  trial_release
  if [ "$signal" != XFSZ ] && ! trial_ended_by "$signal" "$TRIAL_STATUS"; then
    echo "$what: exit status $TRIAL_STATUS: $(head -3 "$TRIALS/err.txt")"
    return 1
  fi
  # The FIFO's own output (of its empty input, with random characters) may be there.
  rm -f "$out/stall.fifo.enc" "$fifo"
  trial_check "$form" "$signal" no "$out" "$what"
}

# Whether exit status STATUS is that of a run ended by SIGNAL. A run that has registered no hidden
# name has no handlers to run and ends by the signal's own default; in a sanitizer build, though,
# the sanitizer's handler for the faults is there from the start and ends the run by abort (status
# 134) with its report, even for a fault only sent. What matters either way is what the run left.
trial_ended_by() {
  local signal=$1 status=$2
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] && return 0
  case $signal in SEGV | BUS | FPE | ILL) ;; *) return 1 ;; esac
  [ "$status" -eq 134 ] && LC_ALL=C grep -a -q -F __asan_init "$BIN" &&
    grep -q -F 'AddressSanitizer:DEADLYSIGNAL' "$TRIALS/err.txt"
}

# Closes the FIFO that held a run up, if it is open.
trial_release() {
  [ -z "${TRIAL_HOLDER:-}" ] || exec {TRIAL_HOLDER}>&-
  TRIAL_HOLDER=
}

# What the run of FORM into OUT left (see the top of this file); WHAT names the trial in a fault.
trial_check() {
  local form=$1 signal=$2 replacing=$3 out=$4 what=$5 left name
  local status=$TRIAL_STATUS
  if [ "$status" -ne 0 ] && { [ "$signal" = none ] || [ "$signal" = XFSZ ] ||
    ! trial_ended_by "$signal" "$status"; }; then
    echo "$what: exit status $status: $(head -3 "$TRIALS/err.txt")"
    return 1
  fi
  if [ "$TRIAL_LEFT_ALLOWED" = yes ]; then
    left=$(find "$out" -mindepth 1 -maxdepth 1 -name '.morv-*.tmp' | wc -l)
    TRIAL_LEFT=$((TRIAL_LEFT + left))
    find "$out" -mindepth 1 -maxdepth 1 -name '.morv-*.tmp' -delete
  fi
  if ls -A "$out" | grep -vxF -f "$TRIALS/ref/$form.names" >"$TRIALS/stray.txt"; then
    echo "$what: left in the output folder: $(wc -l <"$TRIALS/stray.txt") names such as" \
      "$(head -5 "$TRIALS/stray.txt" | tr '\n' ' ')"
    return 1
  fi

  # What may stand under each name: the reference, or the old file placed there.
  case $form in
    stream)
      if [ -e "$out/stream.txt" ] && [ "$(trial_stampless "$out/stream.txt")" != "$(cat "$TRIALS/ref/stream.sum")" ] &&
        ! { [ "$replacing" = yes ] && [ "$(cat "$out/stream.txt")" = "old stream.txt" ]; }; then
        echo "$what: stream.txt is neither the whole stream nor the old file ($(wc -c <"$out/stream.txt") bytes)"
        return 1
      fi
      if [ "$status" -eq 0 ] && ! [ "$(trial_stampless "$out/stream.txt")" = "$(cat "$TRIALS/ref/stream.sum")" ]; then
        echo "$what: the run ended 0 without the whole stream"
        return 1
      fi
      ;;
    keygen)
      if [ -e "$out/keys.key" ] && ! { [ "$replacing" = yes ] && [ "$(cat "$out/keys.key")" = "old keys.key" ]; } &&
        ! trial_whole_key_file "$out/keys.key"; then
        echo "$what: keys.key is neither a whole key file nor the old file ($(wc -l <"$out/keys.key") lines)"
        return 1
      fi
      if [ "$status" -eq 0 ] && ! trial_whole_key_file "$out/keys.key"; then
        echo "$what: the run ended 0 without a whole key file"
        return 1
      fi
      ;;
    *)
      local expected=$TRIALS/ref/$form.sums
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
      ;;
  esac
  if ! cmp -s <(trial_inputs "$form") "$TRIALS/ref/inputs$([ "$form" != wide ] || echo .wide)"; then
    echo "$what: an input was changed"
    return 1
  fi
  rm -rf "$out"
}

# A key file as keygen writes it: private, its thirteen lines, and keys the program loads.
trial_whole_key_file() {
  [ "$(stat -c %a "$1")" = 600 ] && [ "$(wc -l <"$1")" -eq 13 ] &&
    [ "$(tail -1 "$1" | tr -d '\r')" = '"Bits 7/8    = ","8"' ] &&
    "$BIN" analyze --keys "$1" --steps 1 >/dev/null 2>&1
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
