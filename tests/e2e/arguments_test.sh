#!/usr/bin/env bash
# The whole program's answers to bad arguments (the reason and where the help is, status 2), to
# the help however asked for, and to a standard output that cannot be written (one line in the
# system's words, status 1), for the interactive options and for every batch subcommand; key files
# from a shell's pipe; and the locale's character set in what info writes.
source "$(dirname "$0")/lib.sh"
screen() { :; }  # no terminal here: the cases run the binary directly

KEY=$VECTORS/v1_b16_py8.key

# Each case: the expected first line of standard error, the command whose help the second line
# names ("" for the program), then the arguments.
usage_case() {
  local reason=$1 help=morvathelin${2:+ $2} out err status
  shift 2
  set +e
  out=$("$BIN" "$@" 2>"$WORKDIR/err" </dev/null)
  status=$?
  set -e
  err=$(cat "$WORKDIR/err")
  [ $status -eq 2 ] || fail "$* exited $status: $err"
  [ -z "$out" ] || fail "$* wrote to standard output: $out"
  [ "$err" = "morvathelin: $reason"$'\n'"Try '$help --help' for more information." ] ||
    fail "$*: $err"
}

usage_case "'--drive' needs a value, such as A=/media/usb" "" --drive
usage_case "unknown argument 'extra'" "" --drive A=/tmp extra
usage_case "drive A: is given twice" "" --drive A=/tmp --drive=a=/var
usage_case 'Bad drive option "": expected a drive letter, "=" and a directory, such as D=/home/me/keys' "" --drive ''
usage_case 'Bad drive option "": expected a drive letter, "=" and a directory, such as D=/home/me/keys' "" --drive=
usage_case "unknown argument '--bogus'" "" --bogus
usage_case "unknown argument 'extra'" "" --help extra
usage_case "unknown argument '--help'" "" --version --help
usage_case "unknown subcommand 'crack'" "" crack
usage_case "unknown argument 'extra'" check check --keys "$KEY" --iterations 5 extra
usage_case "'--keys' needs a value" check check --keys --iterations 5
usage_case "the file name given for '--keys' is empty" check check --keys '' --iterations 5
usage_case "'--iterations' is given twice" check check -k "$KEY" --iterations 5 --iterations=6
usage_case "the message must be one line" encrypt encrypt --keys "$KEY" --message $'a\nb' - -

# The help: the program's and each subcommand's, on standard output with status 0.
[ "$("$BIN" -h)" = "$("$BIN" --help)" ] || fail "-h is not --help"
[ "$("$BIN" help)" = "$("$BIN" --help)" ] || fail "help is not --help"
"$BIN" --help | grep -q '^       morvathelin encrypt --keys KEYFILE' || fail "--help lacks encrypt"
for sub in encrypt decrypt info check plot stream help; do
  help=$("$BIN" "$sub" --help 2>&1) || fail "$sub --help exited $?"
  [ "$help" = "$("$BIN" help "$sub")" ] || fail "help $sub is not $sub --help"
  grep -q "^Usage: morvathelin $sub " <<<"$help" || fail "$sub --help: $help"
done

# A key file from a shell's pipe, and from a named one a writer opens after the program.
expected=$'Iterations: 60\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 60  Iterations'
[ "$("$BIN" check -k <(cat "$KEY") --iterations 60)" = "$expected" ] || fail "a key file from <(...)"
# The writer opens the pipe only once the program has it open: an open for writing that does not
# wait fails while a pipe has no reader.
mkfifo "$WORKDIR/keys.pipe"
(
  deadline=$((SECONDS + 60))
  until dd if="$KEY" of="$WORKDIR/keys.pipe" oflag=nonblock status=none 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || exit 1
    sleep 0.05
  done
) &
writer=$!
[ "$("$BIN" check --keys="$WORKDIR/keys.pipe" --iterations 60)" = "$expected" ] ||
  fail "a key file from a named pipe"
wait "$writer" || fail "the named pipe never had a reader"

# info writes glyphs beyond ASCII in UTF-8 only where the locale's character set is UTF-8.
printf 'caf\x82\r\n ({*})\r\n Morvathelin\r\n  \r\n' >"$WORKDIR/note.enc"
message() { env -u LANG -u LC_CTYPE LC_ALL=$1 "$BIN" info "$WORKDIR/note.enc" | sed -n 's/^  Message: *//p'; }
[ "$(message C)" = '"caf?"' ] || fail "info under the C locale: $(message C)"
[ "$(message C.UTF-8)" = '"café"' ] || fail "info under C.UTF-8: $(message C.UTF-8)"

# A message in UTF-8 is stored in the code page and comes back as written, whatever the locale
# (the JSON of a locale that is not UTF-8 escapes what ASCII lacks); one the code page cannot
# hold is refused, or with --force written with '?'.
"$BIN" encrypt --keys "$KEY" --message 'Notes of May, café ╔═╗' "$VECTORS/v1_b16_py8.plain" \
  "$WORKDIR/message.enc"
[ "$(head -c 22 "$WORKDIR/message.enc" | od -An -tx1 | tr -d ' \n')" = \
  "4e6f746573206f66204d61792c206361668220c9cdbb" ] || fail "the message is not in the code page"
json_message() {
  env -u LANG -u LC_CTYPE LC_ALL=$1 "$BIN" info --json "$WORKDIR/message.enc" |
    sed -n 's/.*"message":\("[^"]*"\).*/\1/p'
}
[ "$(json_message C.UTF-8)" = '"Notes of May, café ╔═╗"' ] ||
  fail "info --json under C.UTF-8: $(json_message C.UTF-8)"
[ "$(json_message C)" = '"Notes of May, caf\u00e9 \u2554\u2550\u2557"' ] ||
  fail "info --json under C: $(json_message C)"
usage_case "the message line is code page 437 text, which has no — (U+2014) (--force writes '?' in \
its place)" encrypt encrypt --keys "$KEY" --message 'Notes of May — café' - -
"$BIN" encrypt --keys "$KEY" -f --message 'Notes of May — café' "$VECTORS/v1_b16_py8.plain" \
  "$WORKDIR/forced.enc" 2>"$WORKDIR/err"
[ "$(cat "$WORKDIR/err")" = "morvathelin: warning: the message line is code page 437 text, which \
has no — (U+2014): written as '?'" ] || fail "encrypt --force: $(cat "$WORKDIR/err")"
forced=$(env -u LANG -u LC_CTYPE LC_ALL=C.UTF-8 "$BIN" info "$WORKDIR/forced.enc")
[ "$(sed -n 's/^  Message: *//p' <<<"$forced")" = '"Notes of May ? café"' ] ||
  fail "the forced message: $forced"

# A full device of our own (never the machine's: a fault of the writer must not touch those), where
# device nodes can be made; elsewhere only the closed output is tried.
full_device=""
if mknod "$WORKDIR/full" c 1 7 2>/dev/null; then full_device="$WORKDIR/full"; fi

# A pipe whose reader is gone, on descriptor 5: the FIFO is opened for reading and writing, then
# for writing, and the first is closed, so that no reader is left before anything is written.
mkfifo "$WORKDIR/gone.fifo"
exec 4<>"$WORKDIR/gone.fifo" 5>"$WORKDIR/gone.fifo"
exec 4<&-

# Each case: how standard output is broken, then the arguments. The line says what the system
# said, as a Unix tool does.
output_case() {
  local how=$1 status err words
  shift
  set +e
  case $how in
    full)
      words="No space left on device"
      "$BIN" "$@" >"$full_device" 2>"$WORKDIR/err" <"$VECTORS/v1_b16_py8.plain" ;;
    closed)
      words="Bad file descriptor"
      "$BIN" "$@" >&- 2>"$WORKDIR/err" <"$VECTORS/v1_b16_py8.plain" ;;
    broken)
      # With SIGPIPE ignored, as a caller may leave it, the write fails with EPIPE.
      words="Broken pipe"
      (trap '' PIPE && exec "$BIN" "$@" >&5 2>"$WORKDIR/err" <"$VECTORS/v1_b16_py8.plain") ;;
  esac
  status=$?
  set -e
  err=$(cat "$WORKDIR/err")
  [ $status -eq 1 ] || fail "$* with $how output exited $status"
  [ "$err" = "morvathelin: standard output: $words" ] || fail "$* with $how output: $err"
}

hows=(closed broken)
[ -n "$full_device" ] && hows=(full closed broken)
for how in "${hows[@]}"; do
  output_case $how --help
  output_case $how --version
  output_case $how check --keys "$KEY" --iterations 10
  output_case $how encrypt --keys "$KEY" - -
  output_case $how decrypt --keys "$KEY" "$VECTORS/v1_b16_py8.enc" -
done
echo ok
