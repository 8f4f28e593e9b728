#!/usr/bin/env bash
# The edges of what an output may be, with the real binary: the key file is never written,
# whatever name, descriptor or redirection reaches it, and not even when a name in the output's
# folder is swapped between a device and a link to it while runs go on; a regular file behind a
# descriptor ends with the new bytes; a plaintext decrypted from standard input is as private as
# its source; one pipe named twice is refused before it can be split.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/race_trials_lib.sh"

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" kk.key
cp "$VECTORS/v1_b16_py8.plain" p.txt
cp kk.key kk.saved
"$BIN" encrypt -k kk.key p.txt expected.enc

# Every descriptor form and redirection that reaches the key file.
descriptor_trials "$WORKDIR/kk.key" kk.saved p.txt err.txt >forms.txt || fail "$(tail -2 forms.txt)"
head -c 20000 /dev/zero | tr '\0' x >longer.txt
"$BIN" encrypt -k kk.key p.txt - 1<>longer.txt
cmp -s longer.txt expected.enc || fail "a file opened by 1<> kept stale bytes after the new ones"
# The input through a descriptor is replaced only with --overwrite, as a named output is.
cp p.txt self.txt
set +e; "$BIN" encrypt -k kk.key self.txt - 1<>self.txt 2>err.txt; got=$?; set -e
[ "$got" -eq 1 ] && grep -q 'standard output is the input' err.txt || fail "input as output: $(cat err.txt)"
cmp -s self.txt p.txt || fail "a refused output changed the input"
"$BIN" encrypt -w -k kk.key self.txt - 1<>self.txt
cmp -s self.txt expected.enc || fail "--overwrite did not replace the input through a descriptor"
printf 'kept\n' >log.txt
"$BIN" encrypt -k kk.key p.txt /dev/fd/4 4>>log.txt
cmp -s <(tail -c +6 log.txt) expected.enc || fail "an output opened by >> lost what it held"

# A decrypted plaintext is as private as its source: a file's bits, or the owner's alone when
# standard input is a pipe.
umask 022
chmod 600 expected.enc
"$BIN" decrypt -k kk.key - from-file.dec <expected.enc
cat expected.enc | "$BIN" decrypt -k kk.key - from-pipe.dec
chmod 644 expected.enc
"$BIN" decrypt -k kk.key - from-open-file.dec <expected.enc
[ "$(stat -c %a from-file.dec)" = 600 ] || fail "from a 0600 file: $(stat -c %a from-file.dec)"
[ "$(stat -c %a from-pipe.dec)" = 600 ] || fail "from a pipe: $(stat -c %a from-pipe.dec)"
[ "$(stat -c %a from-open-file.dec)" = 644 ] || fail "from a 0644 file: $(stat -c %a from-open-file.dec)"

# One pipe under two names is read by one job only; the other name is refused before any work.
mkdir od
mkfifo pf
ln -s pf pf2
set +e
"$BIN" encrypt -k kk.key -o od pf pf2 2>err.txt &
runner=$!
cat p.txt >pf
wait "$runner"; got=$?
set -e
[ "$got" -eq 1 ] || fail "a pipe named twice exited $got: $(cat err.txt)"
grep -q 'pf2: the same file as pf, which is an input already' err.txt || fail "$(cat err.txt)"
cmp -s od/pf.enc expected.enc || fail "the pipe named first did not get all its bytes"
[ ! -e od/pf2.enc ] || fail "the second name of the pipe has an output"
set +e
cat p.txt | "$BIN" encrypt -k kk.key -o od -w /dev/stdin /proc/self/fd/0 2>err.txt; got=$?
set -e
[ "$got" -eq 1 ] && grep -q 'the same file as /dev/stdin' err.txt || fail "stdin twice: $(cat err.txt)"

# A name swapped in a loop between a device node and a link to the key file, against runs of
# both forms; the key file survives every one.
if [ "$(id -u)" -eq 0 ]; then
  for form in one-file many-file; do
    race_trial "$form" 200 "$WORKDIR/race" "$WORKDIR/kk.key" kk.saved >race.txt || fail "$(cat race.txt)"
  done
fi
ls -a . race 2>/dev/null | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo ok
