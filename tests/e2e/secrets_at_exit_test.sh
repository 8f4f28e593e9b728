#!/usr/bin/env bash
# What a batch run leaves in its memory when it ends: the process is stopped by gdb at its last
# system call (exit_group), dumped with gcore, and the dump is searched for the plaintext and the
# key values. The program turns core dumps off itself, so only a debugger can take one. A second
# dump, taken at the run's first write, holds them all: it shows that the search finds what is
# there. Then the same for the menu's encryption and decryption, in a terminal (tmux).
source "$(dirname "$0")/lib.sh"
cd "$WORKDIR"

# Under AddressSanitizer the process maps terabytes of shadow memory, which no dump can hold; the
# optimised build runs this test.
if LC_ALL=C grep -a -q -F __asan_init "$BIN"; then
  echo "skipped: a sanitizer build cannot be dumped"
  exit 0
fi
command -v gdb >/dev/null || fail "gdb is missing (scripts/install-deps installs it)"

# Runs the program under gdb until the system call named in $1 (exit_group or write) and writes
# the dump to $2; $3 is the redirection of the run ("" for none); the program's arguments follow,
# words without blanks or quotes (gdb's run hands them to a shell).
dump_at() {
  local syscall=$1 core=$2 redirect=$3
  shift 3
  rm -f "$core"
  gdb -q -batch -nx -ex 'set pagination off' -ex 'set confirm off' \
    -ex "catch syscall $syscall" -ex "run $* $redirect" -ex "gcore $core" -ex kill \
    "$BIN" >gdb.log 2>&1 || true
  grep -q "syscall $syscall" gdb.log || fail "$*: not stopped at $syscall ($(tail -3 gdb.log))"
  [ -s "$core" ] || fail "no dump at $syscall of: $* ($(tail -3 gdb.log))"
}

# The needles found in a dump, one a line.
found_in() {
  local core=$1 needle
  shift
  for needle in "$@"; do
    if LC_ALL=C grep -a -q -F -- "$needle" "$core"; then printf '%s\n' "$needle"; fi
  done
}

# The key values worth looking for in the key file $1: those of 7 characters or more (M has 8 or
# 9 digits, X 7 or more), the lines that hold them, and the labelled form of a key line, which
# only a copy of the key text holds.
key_needles() {
  local line value
  printf '%s\n' '"Key   X     = ",'
  while IFS= read -r line; do
    line=${line%$'\r'}
    value=${line##*,}
    [ ${#value} -ge 7 ] && printf '%s\n%s\n' "$value" "$line"
  done < <(sed -n '2,9p' "$1")
}

# Keys drawn at random, whose values are in no other file of the machine, and a plaintext of
# whole blocks of short units, each holding a nonce of 12 letters: any 27 bytes of it hold one.
"$BIN" keygen --block-size 48 --steps 100000 k.key 2>/dev/null
nonce=$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n' | tr '0-9a-f' 'g-v')
for i in $(seq 1 384); do printf '%s%s.' "$nonce" "$((i % 10))"; done >plain.txt
"$BIN" encrypt -k k.key plain.txt plain.enc
"$BIN" encrypt -k k.key --pad plain.txt padded.enc
"$BIN" decrypt -k k.key plain.enc - | cmp -s - plain.txt || fail "the round trip differs"

# Each run: the file its keys are in, the file it writes, the redirection, then the arguments.
runs=(
  "k2.key|k2.key||keygen --block-size 48 --steps 100000 k2.key"
  "k3.key|k3.key|>k3.key|keygen --block-size 48 --steps 100000 -"
  "k.key|out.dec|>out.dec|decrypt -k k.key plain.enc -"
  "k.key|out.dec|<padded.enc >out.dec|decrypt -k k.key - -"
  "k.key|out.enc|>out.enc|encrypt -k k.key plain.txt -"
  "k.key|out.enc|<plain.txt|encrypt -k k.key --pad - out.enc"
)
for run in "${runs[@]}"; do
  IFS='|' read -r keys output redirect command <<<"$run"
  read -r -a args <<<"$command"
  rm -f k2.key k3.key out.enc out.dec
  dump_at exit_group end.core "$redirect" "${args[@]}"
  [ -s "$output" ] || fail "$command wrote nothing to $output: $(tail -3 gdb.log)"
  mapfile -t needles < <(key_needles "$keys")
  [ ${#needles[@]} -ge 5 ] || fail "$command: no key values to look for in $keys"
  [ "${args[0]}" = keygen ] || needles+=("$nonce")
  left=$(found_in end.core "${needles[@]}")
  [ -z "$left" ] || fail "$command left in memory at its end: $(echo "$left" | tr '\n' ' ')"
  # At its first write a run holds what it works on, the key text or the plaintext: the search
  # finds it there.
  rm -f k2.key k3.key out.enc out.dec
  dump_at write held.core "$redirect" "${args[@]}"
  worked_on=$nonce
  [ "${args[0]}" = keygen ] && worked_on=${needles[0]}
  [ -n "$(found_in held.core "$worked_on")" ] ||
    fail "$command: $worked_on not found at its first write"
  rm -f end.core held.core
done

# The menu, under gdb in the pane: the keys loaded, the plaintext encrypted with pad text and
# decrypted again, and the program left. It is dumped at the encrypted file's sync, while the
# plaintext is held, and at its exit_group. Only the plaintext is looked for: the key screens show
# the keys, and the terminal keeps what it showed.
start_pane 25
send "gdb -q -batch -nx -ex 'set pagination off' -ex 'set confirm off'" \
  " -ex 'catch syscall fsync' -ex 'catch syscall exit_group' -ex run -ex 'gcore held.core'" \
  " -ex 'delete 1' -ex continue -ex 'gcore end.core' -ex kill --args $BIN; echo EXIT=\$?" Enter
wait_for 'Do You Have A Color Monitor' 60
send n
wait_for 'Press Any Key When Ready'
send Space
wait_for 'Please Select'
load_key_file k.key
send 2
wait_for 'On What Drive Is The File You Wish To Encrypt'
send c
wait_for 'What File To Encrypt'
type_line PLAIN.TXT
wait_for 'Pad The File'
send y
wait_for 'Send The Encrypted File To'
send c
wait_for 'What File To Store Encrypted Data In'
type_line menu.enc
wait_for 'Will Input And Convert The File'
send y
wait_for 'One Line Message Of 78 Characters'
type_line ""
wait_for 'That Only Took' 60
send Space
wait_for '\{Press 1,\.\.\.7\}'
send 3
wait_for 'On What Drive Is The File You Wish To Decrypt'
send c
wait_for 'What File To Decrypt'
type_line menu.enc
wait_for 'Send The Decrypted File To'
send c
wait_for 'What File To Store Decrypted Data In'
type_line menu.dec
wait_for 'That Only Took' 60
send Space
wait_for '\{Press 1,\.\.\.7\}'
send 7
wait_for 'Are You Sure That You Want To Leave'
send y
wait_for 'EXIT=[0-9]' 60
grep -q -F "$nonce" menu.dec || fail "the menu's round trip lost the plaintext"
[ -s held.core ] && [ -s end.core ] || fail "the menu was not dumped: $(screen | tail -5)"
[ -n "$(found_in held.core "$nonce")" ] || fail "the menu: $nonce not found at its sync"
[ -z "$(found_in end.core "$nonce")" ] || fail "the menu left the plaintext in memory at its end"
echo "ok"
