#!/usr/bin/env bash
# Under the usual limit of 1024 open files, --jobs 1024 over 2,000 files writes every one of
# them: whether the program may raise the limit to the hard one (which it does at start) or the
# hard one is 1024 too (it then runs no more workers than the limit allows). A run blocked on its
# output shows the limits it runs under: no core file, open files raised to the hard limit.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" keys.key
mkdir kinds letters
# Twenty contents of 108 to 1,020 bytes, 12 more than a multiple of 16 so that each is encrypted
# the same on every run, a hundred files of each; what each output must hold is then known from
# twenty runs of the one-file form.
: >expected.sums
for ((k = 0; k < 20; k++)); do
  head -c $((16 * (6 + 3 * k) + 12)) /dev/urandom >"kinds/$k"
  "$BIN" encrypt --keys keys.key "kinds/$k" "kinds/$k.enc"
  sum=$(sha256sum <"kinds/$k.enc" | cut -d ' ' -f 1)
  names=()
  for ((j = 0; j < 100; j++)); do
    names+=("letters/f$k-$j.txt")
    printf '%s  f%d-%d.txt.enc\n' "$sum" "$k" "$j" >>expected.sums
  done
  tee "${names[@]}" <"kinds/$k" >/dev/null
done

for limit in -Sn -n; do
  rm -rf out
  mkdir out
  (
    ulimit "$limit" 1024
    "$BIN" encrypt --keys keys.key --out-dir out --jobs 1024 letters/*
  ) 2>err.txt || fail "ulimit $limit 1024: the run failed: $(grep -m 3 -v '^$' err.txt)"
  [ "$(cat err.txt)" = "morvathelin: 2,000 of 2,000 files encrypted, 0 failed" ] ||
    fail "ulimit $limit 1024: $(grep -m 3 -v '^$' err.txt)"
  cmp -s <(cd out && sha256sum -- * | sort) <(sort expected.sums) ||
    fail "ulimit $limit 1024: the outputs are not those of the one-file form"
done

# A decrypt run blocks on opening a FIFO that nobody reads yet: its limits can be read then.
mkfifo plain.fifo
hard=$(ulimit -Hn)
(
  ulimit -Sn 1024
  # Root may raise the core limit; anyone may raise its soft value to the hard one.
  ulimit -c unlimited 2>/dev/null || ulimit -Sc "$(ulimit -Hc)"
  exec "$BIN" decrypt --keys keys.key "$VECTORS/v1_b16_py8.enc" plain.fifo
) >/dev/null 2>err.txt &
pid=$!
stop_and_fail() {
  kill "$pid" 2>/dev/null || true
  fail "$@"
}
limit_field() { awk -v what="^$1 " -v field="$2" '$0 ~ what { print $field }' "/proc/$pid/limits"; }
# The limits change once the program has started: before, they are the shell's, whose core limit
# may be 0 already before its "ulimit -c", so the process must be the program first. A machine busy
# with the rest of the tests can take seconds to get there.
program=$(readlink -f "$BIN")
for ((i = 0; i < 300; i++)); do
  [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$program" ] &&
    [ "$(limit_field 'Max core file size' 5)" = 0 ] && break
  sleep 0.1
done
[ "$(limit_field 'Max core file size' 5)" = 0 ] || stop_and_fail "core files: $(grep core "/proc/$pid/limits")"
[ "$(limit_field 'Max open files' 4)" = "$hard" ] && [ "$(limit_field 'Max open files' 5)" = "$hard" ] ||
  stop_and_fail "open files, the hard limit $hard: $(grep 'open files' "/proc/$pid/limits")"
kill -0 "$pid" 2>/dev/null || fail "the run ended before the FIFO had a reader: $(cat err.txt)"
timeout 10 cat plain.fifo >got.txt || stop_and_fail "the FIFO's reader got no end"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "decrypting into the FIFO exits $status: $(cat err.txt)"
cmp -s got.txt "$VECTORS/v1_b16_py8.dec" || fail "the FIFO's reader did not get the plaintext"
[ -p plain.fifo ] || fail "the FIFO was replaced"
echo ok
