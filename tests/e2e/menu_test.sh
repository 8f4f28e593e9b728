#!/usr/bin/env bash
# Start-up, the gated menu and the exit through the confirmation, in a real 80 x 25 terminal.
source "$(dirname "$0")/lib.sh"

start_pane 25
send "$BIN; echo EXIT=\$?" Enter
wait_for 'Do You Have A Color Monitor'
expect_screen <<'END'









                   Do You Have A Color Monitor [ Y / N ] ?














{Press Y Or N}
END
# Only Y and N answer; the y after the x is its sentinel.
send_ignored x
send y
wait_for 'Press Any Key When Ready'
expect_screen <<'END'

                   Welcome To The - Morvathelin - Program
                             Version 2.5
   ( Utilizing The Alternate Math Library, No 80X87 Used Even If Present )

   This Program Is Used To Encrypt And Decrypt Files For Either Storage Or
   Transmission. The Encrypted Files Are In Either Standard Alphabetic, Or
   Binary Format, And May Be Transmitted By Disk, Tape, Print, Modem,
   Radio, & Etc. Subject, Of Course, To Any Applicable Lawful Regulation.

   * This Program Must Not Be Used In Violation Of Any Lawful Regulations *

   This Program Incorporates The Chaotic Pseudorandom Generator Of
   Carroll, Verhagen, And Wong. (Cryptologia XVI #1 1992)





           See The Documentation File For More Information


   Morvathelin Is Offered As It Is, With No Warranty Of Any Kind.

 {Press Any Key When Ready}
END
send F5
wait_for 'Please Select'

# Before a key set exists only 1 and 7 act; the 7 after the others is their sentinel.
send_ignored 2 3 4 5 6 0 8 a Z F1 Up Escape
send 7
wait_for 'Are You Sure That You Want To Leave'
expect_screen <<'END'

    Please Select:

    Initialize  - Enter Keys     -----------------       1
    Exit To System     ---------------------------       7














    Are You Sure That You Want To Leave - Morvathelin -  [ Y / N ] ?




{Press Y Or N}
END
send_ignored F2
send n
wait_for '\{Press 1 Or 7\}'
expect_screen <<'END'

    Please Select:

    Initialize  - Enter Keys     -----------------       1
    Exit To System     ---------------------------       7



















{Press 1 Or 7}
END
exit_program
screen | grep -q 'Thanks For Using Morvathelin' || fail "the exit screen is not readable afterwards"

# The terminal is usable again: canonical mode and echo are back.
send "stty -a | tr ' ' '\\n' | grep -E '^-?(icanon|echo)\$' | tr '\\n' ' '; echo" Enter
wait_for '^icanon echo'
echo "ok"
