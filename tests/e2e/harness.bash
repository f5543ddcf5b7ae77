# The harness of the end-to-end scripts (tests/e2e/*.sh), sourced with the script's own
# arguments: the zonefix binary and the build directory. It gives a scratch directory, one
# way to fail or skip, boards (the repository's sample, or one made from record lines), and
# tmux panes: each pane runs in a tmux server of its own, on a socket of its own in the
# scratch directory, and a pane's server has ended before the next pane starts.

set -uo pipefail
export LC_ALL=C.UTF-8

zonefix=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
work=$scratch

pane_socket=""  # the socket of the live pane's server, empty when there is none
panes=0         # panes started so far
trap 'end_pane; rm -rf "$scratch"' EXIT

# Ends the check as skipped (a tool it needs is missing).
skip() {
  echo "$*: skipped"
  exit 77
}

# Skips the check unless every named tool is installed.
need() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# Ends the check as failed, showing the live pane if there is one.
fail() {
  echo "FAIL: $*" >&2
  if [[ -n $pane_socket ]]; then
    echo "--- screen ---" >&2
    screen_text >&2 2>/dev/null
  fi
  exit 1
}

# Ends the check as passed.
finish() {
  echo "all checks passed"
  exit 0
}

# --- Boards.

# A scratch copy of the sample board: drive C at $board, with $users its ALLUSERS.DAT, and
# the sample's file before ($original) and after the update ($expected).
use_sample_board() {
  board="$scratch/c"
  users="$board/WC30/DATA/ALLUSERS.DAT"
  original="$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT"
  expected="$source_dir/samples/expected/ALLUSERS.DAT"
  cp -R "$source_dir/samples/board/c" "$board"
}

# Runs zonefix on the sample board through pipes, with `$1` as its standard input and the
# remaining arguments as its own; the screens go to $scratch/out.txt, standard error to
# $scratch/err.txt and the exit status to $status.
run_board() {
  local keys=$1
  shift
  status=0
  (cd "$board/WC30" && printf '%b' "$keys" |
    env -u NO_COLOR ZONEFIX_DRIVE_C="$board" PATH=/usr/bin:/bin "$zonefix" "$@" \
      >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
}

# The snapshot (screens are separated by a line holding only a form feed) that contains `$1`.
snapshot_with() {
  awk -v want="$1" 'BEGIN { RS = "\n\f\n" } index($0, want) { print; exit }' "$scratch/out.txt"
}

# Numbers of the records (header excluded) in which user files `$1` and `$2` differ.
changed_records() { python3 "$source_dir/tests/support/user_file.py" changed "$1" "$2"; }

# A board in $work/$1 with the record lines given on stdin (lead|name|city|voice|data) and
# records of $2 bytes (default 128).
make_board() {
  need python3
  rm -rf "${work:?}/$1"
  python3 "$here/tty_tool.py" board "$work/$1" "${2:-128}"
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

# --- Panes.

# tmux on the live pane's server.
tm() { tmux -S "$pane_socket" -f /dev/null -u "$@"; }

# Ends the live pane's server and waits until its process is gone.
end_pane() {
  [[ -n $pane_socket ]] || return 0
  local pid
  pid=$(tm display -p '#{pid}' 2>/dev/null)
  tm kill-server 2>/dev/null
  if [[ -n $pid ]]; then
    local limit=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < limit)); do sleep 0.05; done
  fi
  rm -f "$pane_socket"
  pane_socket=""
}

# Starts a pane of COLUMNS x ROWS whose bash runs the shell text `$3` with NO_COLOR unset;
# afterwards the exit status goes to $work/status and `stty -a` to $work/stty, and the pane
# stays so that its last screen can be read. The pane's bash outlives a Ctrl+C meant for the
# command, however late the signal reaches it (a trapped signal is reset to its default in
# the command). The pane ends within 60 s whatever happens, so that no server outlives a
# check cut short; --foreground keeps Ctrl+C to one signal for the command.
start_pane() {
  local columns=$1 rows=$2 command=$3
  need tmux
  end_pane
  rm -f "$work/status" "$work/stty"
  panes=$((panes + 1))
  cat >"$work/pane.sh" <<PANE
trap : INT
unset NO_COLOR
$command
echo \$? >'$work/status.tmp'
stty -a >'$work/stty' 2>&1
mv '$work/status.tmp' '$work/status'
exec sleep 600
PANE
  pane_socket="$scratch/tmux-$panes"
  tm new-session -d -x "$columns" -y "$rows" -s zf \
    "timeout --foreground 60 bash --norc --noprofile '$work/pane.sh'" ||
    fail "tmux could not start pane $panes"
}

# Starts a pane of COLUMNS x ROWS that runs the shell text `$4` in the WC30 directory of
# board $work/$3, which is drive C.
start_on_board() {
  local columns=$1 rows=$2 board="$work/$3" command=$4
  start_pane "$columns" "$rows" "export ZONEFIX_DRIVE_C='$board'
cd '$board/WC30' || exit
$command"
}

# Starts zonefix in an 80x25 pane on board $work/$1; the rest are VAR=value for its
# environment (NO_COLOR=1 ...).
start_zonefix() {
  local board=$1 exports=""
  shift
  (($#)) && exports="export $*;"
  start_on_board 80 25 "$board" "$exports '$zonefix'"
}

# The pane as text, one line a row.
screen_text() { tm capture-pane -p -t zf; }
# The pane with its colours as SGR sequences, saved to $work/capture.
capture_colours() { tm capture-pane -p -e -t zf >"$work/capture"; }
# Row $1 of the pane (1-based).
row() { screen_text | sed -n "${1}p"; }
# "FG/BG" colour names of the cell at row $1, column $2 of the last capture_colours.
cell_colours() { python3 "$here/tty_tool.py" cell "$work/capture" "$1" "$2"; }
# Sends keys to the pane (tmux key names: y, Enter, Escape, C-c ...).
keys() { tm send-keys -t zf "$@"; }

# Waits up to $2 seconds (default 10) until the pane shows text $1.
wait_for() {
  local limit=$((SECONDS + ${2:-10}))
  until screen_text | grep -qF -- "$1"; do
    ((SECONDS < limit)) || fail "never showed '$1'"
    sleep 0.1
  done
}

# Waits until the pane's command has ended and prints its exit status.
exit_status() {
  local limit=$((SECONDS + 20))
  until [[ -f $work/status ]]; do
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$work/status"
}

# Cursor position "ROW COL", 1-based.
cursor_at() { tm display -p -t zf '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }

# The terminal came back in cooked mode with echo and the cursor visible.
expect_cooked_terminal() {
  local what=$1
  grep -qE '(^| )icanon( |$)' "$work/stty" || fail "$what: terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$work/stty" || fail "$what: terminal left without echo"
  [[ $(tm display -p -t zf '#{cursor_flag}') == 1 ]] || fail "$what: cursor left hidden"
}

# As expect_cooked_terminal, with the cursor at the start of row 25 below zonefix's summary
# line, which followed the screen (moved up two rows).
expect_terminal_restored() {
  expect_cooked_terminal "$1"
  [[ $(cursor_at) == "25 1" ]] || fail "$1: cursor left at $(cursor_at)"
}

# The pid of the program in the pane (the pane runs timeout, which runs the pane's bash).
zonefix_pid() {
  ps -o pid= --ppid "$(pgrep -P "$(tm display -p -t zf '#{pane_pid}')")" | tr -d ' ' | head -n1
}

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
