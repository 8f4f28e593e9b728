#!/usr/bin/env bash
# A file the system refuses is told in the system's words, as a Unix tool tells it ("x: No such
# file or directory"), in the one-file form, the many-file form and for the key file; the
# program's own refusals keep their words. Where file systems can be mounted here (root), a
# read-only one and a full one are tried too.
source "$(dirname "$0")/lib.sh"
screen() { :; }  # no terminal here: the cases run the binary directly

cd "$WORKDIR"
cp "$VECTORS/v1_b16_py8.key" k.key
cp "$VECTORS/v1_b16_py8.plain" letter.txt
echo "not a folder" >file.txt

mounts=()
unmount_all() {
  local at
  for at in "${mounts[@]}"; do umount "$at" 2>/dev/null || true; done
  cleanup
}
trap unmount_all EXIT

# Each case: the expected standard error (the lines after "morvathelin: "), then the arguments.
failure_case() {
  local expected=$1 status err
  shift
  set +e
  "$BIN" "$@" >/dev/null 2>err.txt </dev/null
  status=$?
  set -e
  err=$(sed 's/^morvathelin: //' err.txt)
  [ $status -eq 1 ] || fail "$* exited $status: $err"
  [ "$err" = "$expected" ] || fail "$*: $err"
}

failure_case "none.txt: No such file or directory" encrypt --keys k.key none.txt out.enc
failure_case "nodir/x.enc: No such file or directory" encrypt --keys k.key letter.txt nodir/x.enc
failure_case "file.txt/x.enc: Not a directory" encrypt --keys k.key letter.txt file.txt/x.enc
failure_case "none.key: No such file or directory" encrypt --keys none.key letter.txt out.enc
failure_case "nodir: No such file or directory" encrypt --keys k.key --out-dir nodir letter.txt
failure_case "none.txt: No such file or directory
0 of 1 file encrypted, 1 failed" encrypt --keys k.key --out-dir . none.txt
# The program's own refusals are its own words.
failure_case "k.key: is the key file, which no output replaces" \
  encrypt --keys k.key --overwrite letter.txt k.key
failure_case "letter.txt: is the input, which only --overwrite replaces" \
  encrypt --keys k.key letter.txt letter.txt
[ ! -e out.enc ] || fail "a failure left an output"

# A device that is always full, made here (never the machine's own).
if mknod full c 1 7 2>/dev/null; then
  failure_case "full: No space left on device" encrypt --keys k.key letter.txt full
fi

# A file system mounted here, or the note that none can be.
mounted() {
  local at=$1 options=$2
  mkdir "$at"
  mount -t tmpfs -o "$options" tmpfs "$at" 2>/dev/null || return 1
  mounts+=("$at")
}

if mounted ro ro,size=64k; then
  failure_case "ro/x.enc: Read-only file system" encrypt --keys k.key letter.txt ro/x.enc
  failure_case "letter.txt: ro/letter.txt.enc: Read-only file system
0 of 1 file encrypted, 1 failed" encrypt --keys k.key --out-dir ro letter.txt
else
  echo "note: no tmpfs can be mounted here; the read-only file system is not tried"
fi

if mounted small size=8k; then
  # Filled up to the last block, so that the encrypted file finds no room.
  dd if=/dev/zero of=small/filler bs=4k count=4 status=none 2>/dev/null || true
  failure_case "small/x.enc: No space left on device" encrypt --keys k.key letter.txt small/x.enc
  [ "$(ls -A small)" = filler ] || fail "a full file system kept a part of the output: $(ls -A small)"
else
  echo "note: no tmpfs can be mounted here; the full file system is not tried"
fi
echo ok
