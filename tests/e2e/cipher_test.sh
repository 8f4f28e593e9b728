#!/usr/bin/env bash
# Loads a key file, encrypts a text file from C: to C: with a message, decrypts it, and exits;
# the files must be the known answers byte for byte. Then the batch round trip, pipes and bad
# input.
source "$(dirname "$0")/lib.sh"

cp "$VECTORS/v1_b16_py8.key" "$WORKDIR/keys.key"
cp "$VECTORS/v1_b16_py8.plain" "$WORKDIR/letter.txt"
MESSAGE="Vector one: block size 16, printable, 8 bits"


start_pane 25
start_program n
load_key_file keys.key

# Encrypt C:LETTER.TXT (typed in another case) to C:secret.enc with the message.
send 2
wait_for 'On What Drive Is The File You Wish To Encrypt'
expect_row 25 "{Press A, B, C,...Z}"
send 1
send c
wait_for 'What File To Encrypt'
screen | grep -q 'letter  \.txt' || fail "the listing does not show the plaintext"
type_line LETTER.TXT
wait_for 'Pad The File'
send n
wait_for 'Send The Encrypted File To'
send c
wait_for 'What File To Store Encrypted Data In'
type_line secret.enc
wait_for 'Will Input And Convert The File'
expect_screen <<'END'




    Will Input And Convert The File. [ C:LETTER.TXT ]

             And Store The Output As [ C:secret.enc ]







         Press [ Y ] To Confirm, [ N ] To Enter New File Names.
END
send y
wait_for 'One Line Message Of 78 Characters'
type_line "$MESSAGE"
wait_for 'That Only Took  0  Min\. And  [0-9]+  Seconds'
expect_row 15 "         {Press Any Key To Return}"
cmp -s "$WORKDIR/secret.enc" "$VECTORS/v1_b16_py8.enc" || fail "the encrypted file differs"
send Space
wait_for '\{Press 1,\.\.\.7\}'

# Decrypt it to C:letter.out.
send 3
wait_for 'On What Drive Is The File You Wish To Decrypt'
send c
wait_for 'What File To Decrypt'
type_line secret.enc
wait_for 'Send The Decrypted File To'
send c
wait_for 'What File To Store Decrypted Data In'
type_line letter.out
wait_for 'That Only Took'
cmp -s "$WORKDIR/letter.out" "$VECTORS/v1_b16_py8.dec" || fail "the decrypted file differs"
send Space
wait_for '\{Press 1,\.\.\.7\}'
exit_program

# The batch tool writes the same files.
cd "$WORKDIR"
"$BIN" encrypt --keys keys.key --message "$MESSAGE" letter.txt batch.enc
cmp -s batch.enc "$VECTORS/v1_b16_py8.enc" || fail "batch encrypt differs"
"$BIN" decrypt --keys keys.key batch.enc batch.out
cmp -s batch.out "$VECTORS/v1_b16_py8.dec" || fail "batch decrypt differs"

# Pipes, with padding: the decryption holds the plaintext after the pad prefix.
"$BIN" encrypt --keys keys.key --pad - - <letter.txt | "$BIN" decrypt --keys keys.key - - >piped.out
grep -qF "$(head -c 40 letter.txt)" piped.out || fail "the piped round trip lost the plaintext"

# Bad input: one line on stderr, exit 1, nothing left behind; bad arguments exit 2.
expect_status() {
  local want=$1; shift
  set +e; "$@" 2>err.txt >/dev/null; local got=$?; set -e
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, not $want: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -ge 1 ] || fail "'$*' printed nothing on stderr"
}
expect_status 1 "$BIN" encrypt --keys keys.key missing.txt out1.enc
[ ! -e out1.enc ] || fail "a failed encrypt left its output"
printf 'not an encrypted file\r\n' >plain2.txt
expect_status 1 "$BIN" decrypt --keys keys.key plain2.txt out2.txt
[ ! -e out2.txt ] || fail "a refused decrypt left its output"
"$BIN" decrypt --keys keys.key --force plain2.txt out3.txt
# A standard input that cannot be read (here a folder) is a failure, not an empty plaintext.
mkdir -p folder-input
expect_status 1 "$BIN" encrypt --keys keys.key - out4.enc <folder-input
grep -qx 'morvathelin: standard input: Is a directory' err.txt || fail "an unreadable standard input: $(cat err.txt)"
[ ! -e out4.enc ] || fail "an unreadable standard input left an output"
expect_status 2 "$BIN" encrypt --keys keys.key letter.txt
expect_status 2 "$BIN" decrypt --keys keys.key --bogus batch.enc x.out
ls -a | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo ok
