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

# Asserts that the screen does not change for a moment (an ignored key).
expect_unchanged_after() {
  local before after
  before=$(screen)
  send "$@"
  sleep 0.3
  after=$(screen)
  [ "$before" = "$after" ] || fail "screen changed after key(s) $*"
}

expect_row() {
  local row=$1 expected=$2 actual
  actual=$(screen_row "$row" | sed 's/ *$//')
  [ "$actual" = "$expected" ] || fail "row $row: expected '$expected', got '$actual'"
}
