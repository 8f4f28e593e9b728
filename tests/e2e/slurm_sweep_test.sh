#!/usr/bin/env bash
# scripts/slurm-sweep on a Slurm cluster of one node that the test brings up from nothing and
# takes down again (munged, slurmctld and slurmd of Debian's packages, every file of theirs in a
# temporary folder, ports of their own): a 4-task job array runs the shards of a sweep and a job
# merges them; the merged file is the one-machine sweep's, line for line. Needs root (munge's key,
# slurmd) and the packages scripts/install-deps installs.
# Usage: slurm_sweep_test.sh path/to/morvathelin
set -euo pipefail
BIN=$(realpath "$1")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a Slurm node needs root (munge's key, slurmd)"
  exit 77
fi
for tool in munged slurmctld slurmd sbatch scontrol sinfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: no $tool: run scripts/install-deps"; exit 1; }
done

WORK=$(mktemp -d)
# munged refuses a socket in a folder that others cannot enter.
chmod 0755 "$WORK"
pids=()
dump_logs() {
  for log in "$WORK"/munge/munged.log "$WORK"/slurmctld.log "$WORK"/slurmd.log "$WORK"/daemons.out "$WORK"/*.slurm-*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }
  done
  return 0
}
cleanup() {
  local status=$? pid i
  [ $status -eq 0 ] || dump_logs >&2
  # Each daemon this test started, by its PID, newest first; then wait for it to be gone.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # slurmstepd detaches from the daemons: it must be gone too, a moment after its job.
  for ((i = 0; i < 50; i++)); do pgrep -f -- "$WORK" >/dev/null || break; sleep 0.1; done
  if pgrep -f -- "$WORK" >/dev/null; then
    echo "FAIL: processes left behind:" >&2
    pgrep -a -f -- "$WORK" >&2
    status=1
  fi
  rm -rf "$WORK"
  exit $status
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits (at most `seconds`) until the command succeeds.
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting until: $*"
}

# Asked for, the usage is no error; a call without OUTPUT -- SWEEP-OPTIONS is a usage error.
"$ROOT/scripts/slurm-sweep" --help >/dev/null 2>&1 || fail "slurm-sweep --help ended with $?"
status=0
"$ROOT/scripts/slurm-sweep" merged.jsonl >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "slurm-sweep without its sweep's options ended with $status"

mkdir -m 0755 "$WORK/munge"
head -c 1024 /dev/urandom >"$WORK/munge/munge.key"
chmod 0400 "$WORK/munge/munge.key"
munged -F --force --key-file="$WORK/munge/munge.key" --socket="$WORK/munge/munge.socket" \
  --pid-file="$WORK/munge/munged.pid" --log-file="$WORK/munge/munged.log" \
  --seed-file="$WORK/munge/munged.seed" >>"$WORK/daemons.out" 2>&1 &
pids+=($!)
wait_until 10 test -S "$WORK/munge/munge.socket"

# Ports away from Slurm's own (6817, 6818), different for each run of the test.
port=$((20000 + ($$ % 20000) * 2))
mkdir -p "$WORK/state" "$WORK/spool"
export SLURM_CONF=$WORK/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=morvtest
SlurmctldHost=localhost
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$WORK/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$WORK/state
SlurmdSpoolDir=$WORK/spool
SlurmctldPidFile=$WORK/slurmctld.pid
SlurmdPidFile=$WORK/slurmd.pid
SlurmctldLogFile=$WORK/slurmctld.log
SlurmdLogFile=$WORK/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MailProg=/bin/true
MinJobAge=4
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
NodeName=morvnode NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=morvtest Nodes=morvnode Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" >>"$WORK/daemons.out" 2>&1 &
pids+=($!)
ctld_up() { scontrol ping | grep -q UP; }
wait_until 30 ctld_up
slurmd -D -N morvnode -f "$SLURM_CONF" >>"$WORK/daemons.out" 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -o %t)" = idle ]; }
wait_until 30 node_idle

cd "$WORK"
cp "$ROOT/tests/vectors/v1_b16_py8.key" v1.key
sweep=(--keys v1.key --grid 'M=1009..20011:primes:5,R=20..28:3' --steps 10000000)
"$BIN" sweep "${sweep[@]}" --jobs 2 --out one.jsonl || fail "the one-machine sweep failed"
[ "$(wc -l <one.jsonl)" -eq 15 ] || fail "the one-machine sweep wrote $(wc -l <one.jsonl) lines"

timeout 120 "$ROOT/scripts/slurm-sweep" --shards 4 --program "$BIN" --wait merged.jsonl \
  -- "${sweep[@]}" >/dev/null || fail "the job array or its merge failed"
for task in 1 2 3 4; do
  [ -s "merged.jsonl.shard-$task-of-4" ] || fail "task $task wrote no lines"
done
cmp one.jsonl merged.jsonl || fail "the merged shards differ from the one-machine sweep"

# Submitted again, every task finds its shard done and the merge gives the same lines.
timeout 120 "$ROOT/scripts/slurm-sweep" --shards 4 --program "$BIN" --wait merged.jsonl \
  -- "${sweep[@]}" >/dev/null || fail "the array submitted again failed"
cmp one.jsonl merged.jsonl || fail "the merge of the resumed shards differs"
echo "PASS"
