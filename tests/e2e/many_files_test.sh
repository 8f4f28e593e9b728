#!/usr/bin/env bash
# Many files in one call. In a terminal the progress line is drawn on standard error and wiped
# before the failures and the counts (none with --quiet, which draws no progress line either);
# elsewhere a run where all went well is silent, and --verbose gives the counts; every output holds
# what the one-file form writes for its
# input, with one job and with many; a file that fails leaves the others whole and nothing of its
# own; an output already there is kept unless --overwrite is given; info tells the files apart.
source "$(dirname "$0")/lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" keys.key
mkdir letters out dec single
# Bytes of every value from a seeded generator, so that a failure can be run again as it was.
seed=12345 bytes=''
for ((n = 0; n < 12000; n++)); do
  seed=$(((seed * 1103515245 + 12345) % 2147483648))
  printf -v bytes '%s\\x%02x' "$bytes" $(((seed >> 16) & 255))
done
printf "$bytes" >seeded.bin
# Lengths that the last block's CR LF CR LF completes (12 more than a multiple of 16), so that no
# random character is enciphered and the files compare byte for byte; each from its own offset.
for i in $(seq 1 300); do
  dd if=seeded.bin of="letters/l$i.txt" iflag=skip_bytes,count_bytes skip=$((i * 7)) \
    count=$((16 * (i % 40) + 12)) status=none
done
head -c 9996 seeded.bin >letters/long.txt
rm seeded.bin

start_pane 25
tm pipe-pane -t e2e -o "cat >$WORKDIR/pane.raw"
send "$BIN encrypt --keys keys.key --out-dir out letters/* missing.txt; echo EXIT=\$?" Enter
wait_for 'EXIT=1' 60
# tmux passes the pane's output on to the pipe after it has shown it, and drops what it still holds
# when the pipe is closed: the pipe stays open until its reader has written the end of the run.
wait_until 10 grep -q 'EXIT=1' pane.raw
tm pipe-pane -t e2e
grep -q $'\r\[#' pane.raw || fail "no progress line was drawn"
screen | grep -qx 'morvathelin: missing.txt: No such file or directory' || fail "the failure line is not on a line of its own"
screen | grep -qx 'morvathelin: 301 of 302 files encrypted, 1 failed' || fail "no counts"
screen | grep -q '\[#' && fail "the progress line was not wiped"

# Done whole on a terminal: the counts stand where the progress line was. With --quiet, neither is
# drawn and only the failure is told.
send clear Enter
wait_until 10 prompt_shown
send "$BIN encrypt -k keys.key -o out -w letters/l1.txt letters/l2.txt; echo EXIT=\$?" Enter
wait_for 'EXIT=0' 60
screen | grep -qx 'morvathelin: 2 of 2 files encrypted, 0 failed' || fail "no counts after the bar"
# The program under a short name, so that the command stays on one row.
send "b=$BIN; clear" Enter
wait_until 10 prompt_shown
tm pipe-pane -t e2e -o "cat >$WORKDIR/quiet.raw"
send "\$b encrypt -qk keys.key -o out -w letters/* missing.txt; echo EXIT=\$?" Enter
wait_for 'EXIT=1' 60
wait_for_prompt
tm pipe-pane -t e2e
grep -q $'\r\[' quiet.raw && fail "--quiet drew a progress line"
[ "$(screen | sed '/^ *$/d')" = "\$ \$b encrypt -qk keys.key -o out -w letters/* missing.txt; echo EXIT=\$?
morvathelin: missing.txt: No such file or directory
EXIT=1
\$" ] || fail "--quiet told more than the failure"

# Each file as the one-file form writes it; decrypted with several jobs, standard error not a
# terminal: no progress line there.
for f in letters/*; do
  name=$(basename "$f")
  "$BIN" encrypt --keys keys.key "$f" "single/$name.enc"
  cmp -s "out/$name.enc" "single/$name.enc" || fail "$name.enc differs from the one-file form"
done
"$BIN" decrypt --keys keys.key --out-dir dec --jobs 4 out/*.enc 2>err.txt
[ ! -s err.txt ] || fail "decrypt is not silent: $(cat -A err.txt | head)"
"$BIN" decrypt --keys keys.key --out-dir dec --jobs 4 --overwrite -v out/*.enc 2>err.txt
[ "$(cat err.txt)" = "morvathelin: 301 of 301 files decrypted, 0 failed" ] || fail "decrypt -v: $(cat -A err.txt | head)"
for f in letters/*; do
  name=$(basename "$f")
  "$BIN" decrypt --keys keys.key "single/$name.enc" "single/$name"
  cmp -s "dec/$name" "single/$name" || fail "$name differs from the one-file form"
done

# Kept unless replacing is asked for; the failure names the file and leaves the old bytes.
printf 'old' >dec/l1.txt
set +e
"$BIN" decrypt --keys keys.key --out-dir dec --jobs 1 out/l1.txt.enc out/l2.txt.enc 2>err.txt
status=$?
set -e
[ "$status" -eq 1 ] || fail "a kept output did not fail the run"
grep -qx 'morvathelin: out/l1.txt.enc: dec/l1.txt: already exists (--overwrite replaces it)' err.txt ||
  fail "kept: $(cat err.txt)"
[ "$(cat dec/l1.txt)" = old ] || fail "the kept output was changed"
"$BIN" decrypt --keys keys.key --out-dir dec --overwrite out/l1.txt.enc 2>/dev/null
cmp -s dec/l1.txt single/l1.txt || fail "--overwrite did not replace the output"
ls -A out dec | grep -q '^\.morv' && fail "a temporary file was left behind"

# info: one block for an encrypted file, one line for another file, JSON for scripts.
"$BIN" info out/l3.txt.enc letters/l3.txt >info.txt
grep -qx '  Header:    valid' info.txt || fail "info: $(cat info.txt)"
grep -qx 'letters/l3.txt: not an encrypted file of this program (no valid header)' info.txt ||
  fail "info: $(cat info.txt)"
"$BIN" info --json out/long.txt.enc | grep -q '"body":"printable","hex_digits":20032,' ||
  fail "info --json: $("$BIN" info --json out/long.txt.enc)"
set +e
"$BIN" info --strict letters/l3.txt >/dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "info --strict did not fail on another file"
echo ok
