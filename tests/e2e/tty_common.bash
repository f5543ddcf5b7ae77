# Shared part of the whole-program terminal checks (sourced by tests/e2e/tty_*.sh).
# Arguments of the sourcing script: the zonefix binary and the build directory.
# Each check runs zonefix in its own tmux server (socket zf-<pid>) on an 80x25 pane; the pane
# runs zonefix, then records its exit status and `stty -a`, then stays so that the last
# screen can be read.

zonefix=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="zf-$$"
tm() { tmux -L "$socket" -f /dev/null -u "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() { ((failures == 0)) && echo "all checks passed"; exit $((failures > 0)); }

# A board with the record lines given on stdin (lead|name|city|voice|data) in $work/$1.
make_board() { rm -rf "${work:?}/$1"; python3 "$here/tty_tool.py" board "$work/$1" "${2:-128}"; }

# Starts zonefix on board $1 in a fresh 80x25 pane; the rest are VAR=value for its
# environment (NO_COLOR=1 ...). The pane ends within 60 s whatever happens, so no server
# outlives a test cut short.
start_zonefix() {
  local board="$work/$1"
  shift
  tm kill-server 2>/dev/null
  rm -f "$work/status" "$work/stty"
  cat >"$work/pane.sh" <<PANE
unset NO_COLOR
export ZONEFIX_DRIVE_C='$board' $*
cd '$board/WC30' || exit
'$zonefix'
echo \$? >'$work/status.tmp'
stty -a >'$work/stty' 2>&1
mv '$work/status.tmp' '$work/status'
exec sleep 600
PANE
  tm new-session -d -x 80 -y 25 -s zf "timeout --foreground 60 bash --norc --noprofile '$work/pane.sh'"
}

# The pane as text, one line a row.
screen_text() { tm capture-pane -p -t zf; }
# The pane with its colours as SGR sequences, saved to $work/capture.
capture_colours() { tm capture-pane -p -e -t zf >"$work/capture"; }
# Row $1 of the pane (1-based).
row() { screen_text | sed -n "${1}p"; }
# "FG/BG" colour names of the cell at row $1, column $2 of the last capture_colours.
cell_colours() { python3 "$here/tty_tool.py" cell "$work/capture" "$1" "$2"; }

# Waits up to $2 seconds (default 10) until the pane shows text $1.
wait_for() {
  local limit=$((SECONDS + ${2:-10}))
  until screen_text | grep -qF -- "$1"; do
    ((SECONDS < limit)) || { fail "never showed '$1'"; screen_text >&2; return 1; }
    sleep 0.1
  done
}

# Waits until zonefix has ended and prints its exit status.
exit_status() {
  local limit=$((SECONDS + 20))
  until [[ -f $work/status ]]; do
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$work/status"
}

# Checks that the terminal came back in cooked mode with echo and the cursor visible, at the
# start of row 25 below the summary line, which followed the screen (moved up two rows).
expect_terminal_restored() {
  local what=$1
  [[ $(cursor_at) == "25 1" ]] || fail "$what: cursor left at $(cursor_at)"
  grep -qE '(^| )icanon( |$)' "$work/stty" || fail "$what: terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$work/stty" || fail "$what: terminal left without echo"
  [[ $(tm display -p -t zf '#{cursor_flag}') == 1 ]] || fail "$what: cursor left hidden"
}

# The pid of zonefix in the pane (the pane runs timeout, which runs the pane's bash).
zonefix_pid() {
  ps -o pid= --ppid "$(pgrep -P "$(tm display -p -t zf '#{pane_pid}')")" | tr -d ' ' | head -n1
}

# Cursor position "ROW COL", 1-based.
cursor_at() { tm display -p -t zf '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }

# A frame row: the sides at columns 1 and 79, with each TEXT placed at its COLUMN
# (arguments: COLUMN TEXT COLUMN TEXT ...).
frame_row() {
  local line
  line="║$(printf '%77s' '')║"
  while (($#)); do
    line="${line:0:$(($1 - 1))}$2${line:$(($1 - 1 + ${#2}))}"
    shift 2
  done
  printf '%s\n' "$line"
}

# A frame row with TEXT centred on column 40, as the program centres its messages.
centred_row() { frame_row $((40 - ${#1} / 2)) "$1"; }

# A frame edge: LEFT, 77 times FILL, RIGHT.
edge_row() { printf '%s%s%s\n' "$1" "$(printf "%77s" '' | sed "s/ /$2/g")" "$3"; }

# Checks that row $1 of the pane is exactly $2.
expect_row() {
  local got
  got=$(row "$1")
  [[ $got == "$2" ]] || fail "row $1: want '$2', got '$got'"
}

# Checks text $3 at row $1, column $2 of the pane.
expect_at() {
  local line
  line=$(row "$1")
  [[ ${line:$(($2 - 1)):${#3}} == "$3" ]] || fail "row $1 col $2: want '$3', got '${line}'"
}

# The standard small board: two users who move, one who stays, one passed over.
standard_board() {
  make_board "${1:-board}" <<'RECORDS'
0|ANNA SMITH|RIVERSIDE, CA|714-242-1234|
0|BERT NGUYEN|ONTARIO, CA|909-242-1234|714-989-0000
0|CARLA LEE|ANAHEIM, CA|714-248-1234|213-555-0101
1|DELETED USER|NOWHERE|714-242-0000|714-242-0000
RECORDS
}
