#!/usr/bin/env bash
# Whole runs of the program beside the fair floor (bench/floor/fair_floor.c: the whole encrypt
# and decrypt of the format in lean C, linked dynamically to the C library only, writing the
# program's bytes), each pair in one run: rounds that alternate the two commands (hyperfine, a few
# runs each, which of the two goes first alternating too), and the median of all their times, so
# that a load that comes and goes falls on both alike.
#
#   one 10,000-byte encrypt, standard input to output / the floor's       goal: at most 1.10 x
#   the same file to file (synced and named) / the floor's                  (no goal: the syncs)
#   --version / /bin/true                                                  goal: at most 1.05 x
#   2,000 files of 10,000 bytes, --jobs = cores / the floor, one process per core, each with its
#     share of the files                                          goal: at least 4 x its rate
#   the same decrypting those files / the floor's decryption       goal: at least 4 x its rate
#   the same on one core (--jobs 1 / one floor process): the rates    (no goal: stated)
#
# The one-file rows also give the page faults of one run of each (the median of FAULT_RUNS runs),
# most of what a start costs beyond the exec itself. The standard-input pair runs through a
# shell, for the redirection; hyperfine takes the shell's own start off both times.
#
# Usage: bench/whole_runs.sh [BUILD]
#   BUILD: an optimised build of the program with the benchmarks (default build/), which holds
#   morvathelin and fair_floor; PROGRAM and FLOOR name other binaries (a build of another tree).
#   ROUNDS (default 10) and RUNS (default 40) set the one-file pairs, MANY_ROUNDS (default 4) the
#   many-file ones, FILES (default 2000) the files, FAULT_RUNS (default 20) the page-fault count;
#   KEY the key file (default tests/vectors/v3_b100_pn8.key, binary, 8 bits, blocks of 100);
#   DISK a folder on a disk for the file-to-file pair (default a folder under BUILD). The
#   many-file runs use /dev/shm, so that the disk's syncs do not drown the work. A short run:
#   ROUNDS=2 RUNS=10 MANY_ROUNDS=2 FILES=500 bench/whole_runs.sh
# Not part of the tests: the figures are a machine's, not a pass or a fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${ROUNDS:-10}
runs=${RUNS:-40}
many_rounds=${MANY_ROUNDS:-4}
files=${FILES:-2000}
fault_runs=${FAULT_RUNS:-20}
key=${KEY:-$top/tests/vectors/v3_b100_pn8.key}
program=${PROGRAM:-$build/morvathelin}
floor=${FLOOR:-$build/fair_floor}
for tool in hyperfine jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "whole_runs: needs $tool (scripts/install-deps)" >&2; exit 1; }
done
for binary in "$program" "$floor"; do
  [ -x "$binary" ] || { echo "whole_runs: no $binary; build with MORV_BENCH=ON" >&2; exit 1; }
done

disk=$(mktemp -d "${DISK:-$build}/whole-runs.XXXXXX")
shm=$(mktemp -d /dev/shm/whole-runs.XXXXXX)
times=$(mktemp -d)
trap 'rm -rf "$disk" "$shm" "$times"' EXIT

cores=$(nproc)
bytes=10000

# plaintexts FOLDER COUNT: COUNT files of 10,000 bytes, p0000.txt on, different in every file.
plaintexts() {
  mkdir -p "$1"
  head -c $(($2 * bytes)) /dev/urandom | (cd "$1" && split -b "$bytes" -a 5 -d --additional-suffix=.txt - p)
}

# median FILE...: the median of the times (seconds) in hyperfine's exports.
median() {
  jq -r '.results[].times[]' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# faults INPUT COMMAND...: the median of the minor page faults of FAULT_RUNS runs of the command
# with INPUT as its standard input, as the kernel counts them for the process.
faults() {
  local input=$1 i
  shift
  for ((i = 0; i < fault_runs; i++)); do
    /usr/bin/time -f %R -o "$times/faults" "$@" >/dev/null 2>&1 <"$input" || true
    tail -n 1 "$times/faults"
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# pair LABEL GOAL RUNS ROUNDS HYPERFINE-OPTIONS... -- A B: alternates A and B in ROUNDS rounds of
# RUNS runs each (which of them goes first alternates too); prints both medians, A / B and $note
# (then emptied), and leaves the medians in $ma and $mb.
ma=0
mb=0
note=
pair() {
  local label=$1 goal=$2 n=$3 r=$4
  shift 4
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  local a=$1 b=$2 i side
  rm -f "$times"/a.* "$times"/b.*
  for ((i = 0; i < r; i++)); do
    local order=(a b)
    ((i % 2)) && order=(b a)
    for side in "${order[@]}"; do
      local command=$a
      [ "$side" = b ] && command=$b
      hyperfine --style none --runs "$n" "${options[@]}" \
        --export-json "$times/$side.$i.json" "$command" >/dev/null 2>"$times/warnings" ||
        { cat "$times/warnings" >&2; exit 1; }
    done
  done
  ma=$(median "$times"/a.*.json)
  mb=$(median "$times"/b.*.json)
  awk -v l="$label" -v g="$goal" -v a="$ma" -v b="$mb" -v f="$note" 'BEGIN {
    printf "%-42s %10.3f ms %10.3f ms %7.3f x  %-8s %s\n", l, a * 1000, b * 1000, a / b, g, f }'
  note=
}

# rates LABEL GOAL COUNT: the rates of the last pair for COUNT files, and the floor's time over
# the program's: how many times the floor's rate the program reaches.
rates() {
  awk -v l="$1" -v g="$2" -v n="$3" -v a="$ma" -v b="$mb" 'BEGIN {
    printf "%-42s %9.0f f/s %9.0f f/s %7.2f x  %s (rate)\n", l, n / a, n / b, b / a, g }'
}

echo "program: $program"
echo "floor:   $floor ($(ldd "$floor" | grep -c '=>') shared libraries: $(ldd "$floor" |
  awk '/=>/ { printf "%s ", $1 }'))"
echo "keys:    $key; $cores cores; $(date -u '+%Y-%m-%d %H:%M UTC'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

plaintexts "$disk/plain" 1
plain=$disk/plain/p00000.txt
"$program" encrypt -k "$key" "$plain" - | cmp -s - <("$floor" "$key" "$plain" -) ||
  echo "whole_runs: warning: the floor's bytes are not the program's for this plaintext" >&2

printf '%-42s %13s %13s %9s  %-8s %s\n' "run" "program" "fair floor" "ratio" "goal" \
  "page faults of a run"
note="$(faults "$plain" "$program" encrypt -k "$key" - -) / $(faults "$plain" "$floor" "$key" - -)"
pair "encrypt 10 KB, stdin to stdout" "<= 1.10" "$runs" "$rounds" --warmup 3 -- \
  "$program encrypt -k $key - - < $plain" \
  "$floor $key - - < $plain"
note="$(faults /dev/null "$program" encrypt -k "$key" --overwrite "$plain" "$disk/program.enc")"
note+=" / $(faults /dev/null "$floor" "$key" "$plain" "$disk/floor.enc")"
pair "encrypt 10 KB, file to file (synced)" "-" "$runs" "$rounds" --warmup 2 -N -- \
  "$program encrypt -k $key --overwrite $plain $disk/program.enc" \
  "$floor $key $plain $disk/floor.enc"
note="$(faults /dev/null "$program" --version) / $(faults /dev/null /bin/true)"
pair "--version / /bin/true" "<= 1.05" "$((runs * 5))" "$rounds" --warmup 5 -N -- \
  "$program --version" "/bin/true"

# Many files, on every core and on one: the program's jobs, and as many floor processes.
plaintexts "$shm/plain" "$files"
mkdir "$shm/encrypted"
(cd "$shm/plain" && "$program" encrypt -q -k "$key" -j "$cores" -o "$shm/encrypted" p*.txt)
fresh="rm -rf $shm/out && mkdir $shm/out"
pair "$files files, encrypt, --jobs $cores" ">= 4" 1 "$many_rounds" --prepare "$fresh" -- \
  "cd $shm/plain && $program encrypt -q -k $key -j $cores -o $shm/out p*.txt" \
  "cd $shm/plain && $floor --many $cores $key $shm/out p*.txt" >/dev/null
rates "$files files, encrypt, --jobs $cores" ">= 4" "$files"
pair "$files files, decrypt, --jobs $cores" ">= 4" 1 "$many_rounds" --prepare "$fresh" -- \
  "cd $shm/encrypted && $program decrypt -q -k $key -j $cores -o $shm/out p*.enc" \
  "cd $shm/encrypted && $floor --many $cores --decrypt $key $shm/out p*.enc" >/dev/null
rates "$files files, decrypt, --jobs $cores" ">= 4" "$files"
pair "$files files, encrypt, --jobs 1" "-" 1 "$many_rounds" --prepare "$fresh" -- \
  "cd $shm/plain && $program encrypt -q -k $key -j 1 -o $shm/out p*.txt" \
  "cd $shm/plain && $floor --many 1 $key $shm/out p*.txt" >/dev/null
rates "$files files, encrypt, --jobs 1" "-" "$files"
pair "$files files, decrypt, --jobs 1" "-" 1 "$many_rounds" --prepare "$fresh" -- \
  "cd $shm/encrypted && $program decrypt -q -k $key -j 1 -o $shm/out p*.enc" \
  "cd $shm/encrypted && $floor --many 1 --decrypt $key $shm/out p*.enc" >/dev/null
rates "$files files, decrypt, --jobs 1" "-" "$files"

