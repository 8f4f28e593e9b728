#!/usr/bin/env bash
# Every way out restores the terminal: SIGTERM, SIGHUP, SIGUSR1 (as every signal whose default
# ends a program) and a crash end the program by their signal, and the shell that started it
# gets its terminal back in canonical mode with echo.
source "$(dirname "$0")/lib.sh"

expect_restored() {
  send "stty -a | tr ' ' '\\n' | grep -E '^-?(icanon|echo)\$' | tr '\\n' ' '; echo" Enter
  wait_for '^icanon echo'
  send clear Enter
  wait_until 10 cleared
}

# Only the prompt is left after a clear.
cleared() { [ "$(screen | sed '/^ *$/d')" = '$' ]; }

start_pane 25
for signal in TERM HUP USR1 SEGV; do
  send "$BIN" Enter
  wait_for 'Do You Have A Color Monitor'
  # The program is the child of this pane's shell: other tests may run the same binary.
  shell_pid=$(tm list-panes -t e2e -F '#{pane_pid}')
  kill "-$signal" "$(pgrep -P "$shell_pid" -f "^$BIN\$")"
  wait_for_prompt
  send "echo STATUS=\$?" Enter
  case $signal in
    TERM) wait_for 'STATUS=143' ;;
    HUP) wait_for 'STATUS=129' ;;
    USR1) wait_for 'STATUS=138' ;;
    SEGV) wait_for 'STATUS=139' ;;
  esac
  expect_restored
done
echo ok
