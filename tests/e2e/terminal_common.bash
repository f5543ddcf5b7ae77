# Shared steps of the terminal checks: the screen driver run in a tmux pane of its own.
# Sourced with the arguments of the check: the zonefix binary and the build directory.

command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
DRIVER="$2/tests/zonefix_screen_driver"
[[ -x "$DRIVER" ]] || { echo "screen driver not built: $DRIVER"; exit 1; }

WORK=$(mktemp -d)
SOCKETS=()  # one tmux server per pane: a killed server takes a moment to go away
SOCKET=""
trap 'for s in "${SOCKETS[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  tmux -L "$SOCKET" capture-pane -p 2>/dev/null
  exit 1
}

# Starts a pane of COLUMNS x ROWS running `command`; afterwards the pane's terminal mode
# goes to $WORK/stty and the exit status to $WORK/rc. The pane's shell outlives a Ctrl+C
# meant for the command (a trapped signal is reset to its default in the command). The pane
# ends within 60 s whatever happens, so no server outlives a test cut short; --foreground
# keeps Ctrl+C to one signal for the command, and the pane's end hangs up what is left.
start_pane() {
  local columns=$1 rows=$2 command=$3
  rm -f "$WORK/rc" "$WORK/stty"
  [[ -n $SOCKET ]] && tmux -L "$SOCKET" kill-server 2>/dev/null
  SOCKET="zf-$(basename "$0" .sh)-$$-${#SOCKETS[@]}"
  SOCKETS+=("$SOCKET")
  tmux -L "$SOCKET" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "timeout --foreground 60 sh -c 'trap : INT; $command; echo \$? > $WORK/rc.tmp; stty -a > $WORK/stty; mv $WORK/rc.tmp $WORK/rc; sleep 60'"
}

screen_text() { tmux -L "$SOCKET" capture-pane -p; }
screen_with_attributes() { tmux -L "$SOCKET" capture-pane -p -e; }
screen_row() { screen_text | sed -n "${1}p"; }
cursor() { tmux -L "$SOCKET" display -p '#{cursor_y},#{cursor_x},#{cursor_flag}'; }
keys() { tmux -L "$SOCKET" send-keys "$@"; }

# Waits up to 10 s for `text` on the screen.
wait_for_text() {
  local text=$1
  for _ in $(seq 100); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "'$text' never appeared"
}

# Waits up to 10 s for the command to end and expects its exit status.
expect_end_with() {
  for _ in $(seq 100); do
    if [[ -f "$WORK/rc" ]]; then
      [[ $(cat "$WORK/rc") == "$1" ]] || fail "exit status $(cat "$WORK/rc"), not $1"
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

# The process id of the command the pane's shell runs (the pane runs timeout, which runs the
# shell).
command_pid() { pgrep -P "$(pgrep -P "$(tmux -L "$SOCKET" display -p '#{pane_pid}')")"; }

# The terminal is back in cooked mode with echo, and the cursor is visible.
expect_terminal_restored() {
  grep -qw -- '-icanon' "$WORK/stty" && fail "terminal left without icanon"
  grep -qw -- '-echo' "$WORK/stty" && fail "terminal left without echo"
  grep -qw 'icanon' "$WORK/stty" || fail "no icanon in: $(cat "$WORK/stty")"
  [[ $(cursor) == *,1 ]] || fail "cursor hidden after the end: $(cursor)"
}
