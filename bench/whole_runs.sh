#!/usr/bin/env bash
# Whole runs of the program beside their floors on this machine, as processes, each pair side by
# side in one run: rounds that alternate the two commands (hyperfine, a few runs each), and the
# median of all their times, so that a load that comes and goes falls on both alike.
#
#   one 10,000-byte encrypt, file to file     vs floor_run (reads, steps, writes, fsync, rename)
#                                               goal: at most 1.25 x
#   the same from standard input to output    vs floor_run --stream (no sync)   at most 1.25 x
#   --version                                 vs /bin/true                      at most 1.15 x
#   2,000 files of 10,000 bytes, --jobs = cores, on /dev/shm
#                                             vs the bare steps of the same rounds split over as
#                                               many floor_run --steps processes  at least 0.9 x
#   the same on a disk folder                 vs the program built without any sync
#                                               (MORV_BENCH_NO_SYNC)             at most 1.3 x
#
# Usage: bench/whole_runs.sh [BUILD]   (BUILD: an optimised build with the benchmarks, default
# build/). A second build without the syncs is made in BUILD-nosync. The disk runs use a folder
# under BUILD, which must be on a disk. ROUNDS, RUNS and MANY_ROUNDS set how long it takes.
# Not part of the tests: the figures are a machine's, not a pass or a fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${ROUNDS:-10}
runs=${RUNS:-40}
many_rounds=${MANY_ROUNDS:-4}
program=$build/morvathelin
floor=$build/floor_run
for tool in hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "whole_runs: needs $tool (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$floor" ] || { echo "whole_runs: no $floor; build with MORV_BENCH=ON" >&2; exit 1; }

nosync=$build-nosync
cmake -S "$top" -B "$nosync" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORV_BENCH=OFF \
  -DMORV_BENCH_NO_SYNC=ON >/dev/null
cmake --build "$nosync" -j "$(nproc)" --target morvathelin >/dev/null

disk=$(mktemp -d "$build/whole-runs.XXXXXX")
shm=$(mktemp -d /dev/shm/whole-runs.XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT
times=$(mktemp -d)
trap 'rm -rf "$disk" "$shm" "$times"' EXIT

key=$top/tests/vectors/v3_b100_pn8.key
cores=$(nproc)
files=2000
bytes=10000
# The plaintexts: 10,000 bytes each, different in every file.
make_plaintexts() {
  local folder=$1 count=$2
  mkdir -p "$folder"
  python3 - "$folder" "$count" "$bytes" <<'EOF'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for f in range(count):
    with open(os.path.join(folder, "p%d.txt" % f), "wb") as out:
        out.write(bytes((i * 131 + f * 7 + 3) % 256 for i in range(size)))
EOF
}

# median FILE...: the median of the times (seconds) in hyperfine's exports.
median() {
  jq -r '.results[].times[]' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# pair LABEL GOAL RUNS ROUNDS HYPERFINE-OPTIONS... -- A B: alternates A and B in ROUNDS rounds of
# RUNS runs each (which of them goes first alternates too) and prints both medians and A / B.
pair() {
  local label=$1 goal=$2 n=$3 r=$4
  shift 4
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  local a=$1 b=$2 i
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
  local ma mb
  ma=$(median "$times"/a.*.json)
  mb=$(median "$times"/b.*.json)
  awk -v l="$label" -v g="$goal" -v a="$ma" -v b="$mb" 'BEGIN {
    printf "%-44s %10.3f ms %10.3f ms %7.3f x   (goal %s)\n", l, a * 1000, b * 1000, a / b, g }'
}

make_plaintexts "$disk/plain" 1
plain=$disk/plain/p0.txt
"$program" encrypt -k "$key" "$plain" "$disk/size.enc"
size=$(stat -c %s "$disk/size.enc")

printf '%-44s %13s %13s %9s\n' "run" "program" "yardstick" "ratio"
pair "encrypt, file to file (ext4) / floor" "<= 1.25" "$runs" "$rounds" --warmup 2 -N -- \
  "$program encrypt -k $key --overwrite $plain $disk/one.enc" \
  "$floor $key $plain $disk/floor.out $size"
pair "encrypt, stdin to stdout / floor, no sync" "<= 1.25" "$runs" "$rounds" -- \
  "$program encrypt -k $key - - < $plain > /dev/null" \
  "$floor --stream $key $size < $plain > /dev/null"
pair "--version / /bin/true" "<= 1.15" "$((runs * 5))" "$rounds" --warmup 5 -N -- \
  "$program --version" "/bin/true"

# Many files: the program's rounds of one file per job, and the bare steps of those rounds in as
# many processes, each with its warm-up once.
make_plaintexts "$shm/plain" "$files"
steps_per_file=$((8 * bytes))
file_rounds=$(((files + cores - 1) / cores))
begin=$(sed -n 's/^"Begin *= ",//p' "$key" | tr -d '\r')
bare_steps=$((begin + 31 + file_rounds * steps_per_file))
pair "$files files, --jobs $cores, /dev/shm / bare steps" ">= 0.9 (rate)" 1 "$many_rounds" \
  --prepare "rm -rf $shm/out && mkdir $shm/out" -- \
  "cd $shm/plain && $program encrypt -k $key -j $cores -o $shm/out p*.txt" \
  "for i in \$(seq $cores); do $floor --steps $key $bare_steps & done; wait"
echo "  (the rate is the inverse: the yardstick's time over the program's)"

cp -r "$shm/plain" "$disk/many"
pair "$files files, --jobs $cores, ext4 / no sync" "<= 1.3" 1 "$many_rounds" \
  --prepare "rm -rf $disk/out && mkdir $disk/out" -- \
  "cd $disk/many && $program encrypt -k $key -j $cores -o $disk/out p*.txt" \
  "cd $disk/many && $nosync/morvathelin encrypt -k $key -j $cores -o $disk/out p*.txt"
