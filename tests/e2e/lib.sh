# Helpers for end-to-end tests: the real binary in a real terminal (tmux on a private socket).
# Usage: source lib.sh; start_pane; send ...; wait_for "text"; screen; stop_pane

set -euo pipefail

BIN=${1:?usage: $0 path/to/morvathelin}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
SOCKET="morv-e2e-$$-$RANDOM"
WORKDIR=$(mktemp -d)
export TERM=xterm-256color

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$WORKDIR" 2>/dev/null || { sleep 0.5; rm -rf "$WORKDIR"; }
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 || true
  exit 1
}

# A pane of 80 x 25 running a plain shell in the work directory.
start_pane() {
  local rows=${1:-25}
  tm new-session -d -x 80 -y "$rows" -s e2e -c "$WORKDIR" "env -i TERM=$TERM HOME=$WORKDIR PATH=/usr/bin:/bin PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile"
  tm set-option -g status off >/dev/null
  tm resize-window -t e2e -x 80 -y "$rows" 2>/dev/null || true
  wait_for '\$' 10
}

send() { tm send-keys -t e2e "$@"; }
screen() { tm capture-pane -p -t e2e; }
screen_row() { screen | sed -n "${1}p"; }

# Waits until the pane shows text matching the extended regular expression.
wait_for() {
  local pattern=$1 seconds=${2:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    if screen | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for /$pattern/"
}

# Waits until the command succeeds (such as a check of the picture).
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting until: $*"
}

# Waits until tmux has given the pane its new size (the program's redraw comes after).
pane_size_is() { [ "$(tm display-message -p -t e2e '#{pane_width}x#{pane_height}')" = "$1x$2" ]; }
wait_size() { wait_until 10 pane_size_is "$1" "$2"; }

# Waits for a fresh shell prompt on the last line shown: the program has ended.
prompt_shown() { [ "$(screen | sed '/^ *$/d' | tail -1 | sed 's/ *$//')" = '$' ]; }
wait_for_prompt() { wait_until 10 prompt_shown; }

# Keys that must change nothing. No pause can tell that a key was read, so the key sent after them
# is the sentinel: keys are read in order, and the whole screen the sentinel brings (checked with
# expect_screen) shows that these were read and did nothing.
send_ignored() { send "$@"; }

# The screen compared whole with the expected one, from FILE or standard input (a heredoc): rows
# without their trailing blanks, the blank rows below the last shown one left out. Waits up to
# 10 s for the screen to settle on it, since the pane may still be drawing what a wait saw begin.
expect_screen() {
  local expected shown i
  expected=$(cat "${1:-/dev/stdin}")
  for ((i = 0; i < 200; i++)); do
    shown=$(screen | sed 's/ *$//')
    [ "$shown" = "$expected" ] && return 0
    sleep 0.05
  done
  fail "the screen is not the expected one:"$'\n'"$(diff <(echo "$expected") <(echo "$shown"))"
}

expect_row() {
  local row=$1 expected=$2 actual
  actual=$(screen_row "$row" | sed 's/ *$//')
  [ "$actual" = "$expected" ] || fail "row $row: expected '$expected', got '$actual'"
}

# The known-answer files beside the tests.
VECTORS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../vectors" && pwd)

# Types a line and ends it with Enter.
type_line() { send -l "$1"; send Enter; }

# Starts the program in the pane (prefixed by `env`, such as LANG=C.UTF-8, when given), answers
# the colour question with `colour` and passes the welcome screen to the menu.
start_program() {
  local colour=$1 env=${2:-}
  send "$env $BIN; echo EXIT=\$?" Enter
  wait_for 'Do You Have A Color Monitor'
  send "$colour"
  wait_for 'Press Any Key When Ready'
  send Space
  wait_for 'Please Select'
}

# Menu choice 1 through the key file branch: C:NAME, confirmed; back at the full menu.
load_key_file() {
  send 1
  wait_for 'F / K'
  send f
  wait_for 'A\.\.\.F'
  send c
  wait_for 'What File Would You Like To Use'
  type_line "$1"
  wait_for '\[ Y / N \]   \?'
  type_line y
  wait_for '\{Press 1,\.\.\.7\}'
}

# Leaves the program from the menu through the exit confirmation; it must exit 0.
exit_program() {
  send 7
  wait_for 'Are You Sure That You Want To Leave'
  send y
  wait_for 'EXIT=0'
}
