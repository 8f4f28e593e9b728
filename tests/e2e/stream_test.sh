#!/usr/bin/env bash
# Loads a key file, writes a paginated integer stream file from the menu (N asked again after a
# refused 1), then a raw list, and exits; both files must be the known answers but for the time
# and date of their second line. Then the batch tool writes the same files.
source "$(dirname "$0")/lib.sh"

cp "$VECTORS/v2_b17_py7.key" "$WORKDIR/keys.key"
printf 'old' >"$WORKDIR/pages.txt"


# The file with the stamp of its second line replaced by the vectors' one.
fixed_stamp() {
  sed -E '2s/At [0-9]{2}:[0-9]{2}:[0-9]{2} On [0-9]{2}-[0-9]{2}-[0-9]{4}/At 12:34:56 On 01-02-2003/' "$1"
}

same_as_vector() {
  cmp -s <(fixed_stamp "$1") "$VECTORS/$2" || fail "$1 differs from $2"
}

start_pane 25
start_program n
load_key_file keys.key

# Integers 0 to 999, paginated, 10 asked for: replaces the old C:PAGES.TXT.
send 5
wait_for 'On What Drive Do You Wish To Store The Output\?'
expect_row 5 "     On What Drive Do You Wish To Store The Output?"
send c
wait_for 'What Is The File Name You Wish To Use \[name\.Ext\]  \?$'
screen | grep -q 'pages   \.txt' || fail "the listing does not show the old file"
expect_row 5 "   {Above Is For Your Information Only}"
type_line PAGES.TXT
wait_for 'Integers Varying From 0 To N-1 \[ R / I \] \?'
send i
wait_for '\[ 1 <--> 10001 \] \?$'
type_line 1
wait_for '^   What Value Of N .*\?$'
expect_screen <<'END'




   Do You Want Raw Numbers, Or Integers Varying From 0 To N-1 [ R / I ] ?

   What Value Of N Do You Want To Use [ 1 <--> 10001 ] ? 1
   What Value Of N Do You Want To Use [ 1 <--> 10001 ] ?
END
type_line 1000
wait_for 'Paginated For Printing \[ Y / N \] \?'
send y
wait_for 'Vary From 0 To 1000'
wait_for '^ {23}\?$'
expect_row 15 "   {Request 500 - Get 478, Request 520 - Get 538  (60*((N+31)\\60)-2)}"
type_line 10
wait_for '\{Press 1,\.\.\.7\}'
[ "$(ls "$WORKDIR")" = "$(printf 'keys.key\npages.txt')" ] || fail "files left: $(ls -A "$WORKDIR")"
same_as_vector "$WORKDIR/pages.txt" v2_b17_py7.stream_int_paged.txt

# Raw fractions, one list of 20, on a new file.
send 5
wait_for 'On What Drive Do You Wish To Store The Output\?'
send c
wait_for 'What Is The File Name You Wish To Use'
type_line raw.txt
wait_for '\[ R / I \] \?'
send r
wait_for 'Paginated For Printing \[ Y / N \] \?'
send n
wait_for '^ {23}\?$'
type_line 20
wait_for '\{Press 1,\.\.\.7\}'
same_as_vector "$WORKDIR/raw.txt" v2_b17_py7.stream_raw.txt

exit_program

# The batch tool writes the same files, to a file and to standard output.
"$BIN" stream --keys "$WORKDIR/keys.key" --count 10 --integers 1000 --paginate \
  "$WORKDIR/batch.txt" || fail "batch stream failed"
same_as_vector "$WORKDIR/batch.txt" v2_b17_py7.stream_int_paged.txt
"$BIN" stream --keys "$WORKDIR/keys.key" --count 20 - >"$WORKDIR/piped.txt" ||
  fail "batch stream to standard output failed"
same_as_vector "$WORKDIR/piped.txt" v2_b17_py7.stream_raw.txt
set +e
"$BIN" stream --keys "$WORKDIR/keys.key" --count 20 --integers 1 - >/dev/null 2>&1
status=$?
set -e
[ $status -eq 2 ] || fail "a refused N exits $status"
echo ok
