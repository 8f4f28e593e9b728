#!/usr/bin/env bash
# Loads a key file, views section 1 of the distribution for a moment in braille, stops it, reads
# the count line, returns through the section menu and exits; then the refusal of the display
# question, and the batch plot of the same keys.
export LANG=C.UTF-8
source "$(dirname "$0")/lib.sh"

cp "$VECTORS/v1_b16_py8.key" "$WORKDIR/keys.key"

# Whether the pane shows a braille glyph (U+2800 to U+28FF, bytes E2 A0-A3 xx in UTF-8).
has_braille() { screen | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; }

start_pane 25
start_program y LANG=C.UTF-8
load_key_file keys.key

send 4
wait_for 'Do You Have An Ega Or Vga System'
expect_row 5 "    Do You Have An Ega Or Vga System [ Y / N ] ?"
send y
wait_for 'Select Section To View'
expect_screen <<'END'

    Select Section To View

         Section              1
         Section              2
         Section              3

     {Press 0 To Return}
END
# Only 0 to 3 act; the 1 after the others is their sentinel.
send_ignored 4 9 x F1
send 1
wait_for 'Press Any Key To Begin, And Any Key To End'
expect_screen <<'END'

    Select Section To View

         Section              1
         Section              2
         Section              3

     {Press 0 To Return}


    Press Any Key To Begin, And Any Key To End
END
has_braille && fail "a picture before the run began"
send Space
wait_until 10 has_braille
screen | grep -q 'Select Section' && fail "the section menu is still shown under the picture"

send Space
wait_for 'Consecutive Values Shown'
has_braille || fail "the picture is gone at the count line"
# The count line on row 1 from column 25, over the picture: the picture shows through the cells
# around the text and the two blanks after the number.
line=$(screen_row 1 | LC_ALL=C sed $'s/\xe2[\xa0-\xa3][\x80-\xbf]/ /g')
[[ "$line" =~ ^\ {24}\ [0-9]+\ \ Consecutive\ Values\ Shown ]] || fail "row 1: '$line'"
# Any key leaves the picture, a function key too.
send F2
wait_for 'Select Section To View'
has_braille && fail "the picture is still shown at the section menu"
send 0
wait_for '\{Press 1,\.\.\.7\}'

# The refusal: a tone, the notice, a key back to the menu.
send 4
wait_for 'Do You Have An Ega Or Vga System'
send n
wait_for 'Sorry, But You Will Not Be Able To View A Distribution'
expect_screen <<'END'




    Do You Have An Ega Or Vga System [ Y / N ] ?

    Sorry, But You Will Not Be Able To View A Distribution.
    Suggest That You Examine A File Output.

    {Press Any Key To Return}
END
send Space
wait_for '\{Press 1,\.\.\.7\}'
exit_program

# The batch picture of the same keys is a 640 x 350 PNG.
"$BIN" plot --keys "$WORKDIR/keys.key" --section 1 --values 5000 "$WORKDIR/d1.png" ||
  fail "plot exited $?"
header=$(od -An -tx1 -N24 "$WORKDIR/d1.png" | tr -d ' \n')
[ "${header:0:16}" = 89504e470d0a1a0a ] || fail "not a PNG: $header"
[ "${header:32:16}" = 000002800000015e ] || fail "not 640 x 350: $header"
set +e
"$BIN" plot --keys "$WORKDIR/keys.key" --section 4 --values 5 "$WORKDIR/bad.png" 2>/dev/null
status=$?
set -e
[ $status -eq 2 ] || fail "section 4 exits $status"
[ -e "$WORKDIR/bad.png" ] && fail "a refused plot left a file"
echo ok
