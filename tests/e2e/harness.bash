# The harness of the end-to-end scripts (tests/e2e/*.sh), sourced with the script's own
# arguments: the zonefix binary and the build directory. It gives a scratch directory, one
# way to fail or skip, boards (the repository's sample, or one made from record lines), and
# tmux panes: each pane runs in a tmux server of its own, on a socket of its own in the
# scratch directory, and a pane's old server has ended before the pane starts again.

set -uo pipefail
export LC_ALL=C.UTF-8

zonefix=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
work=$scratch
# zonefix reads the emulators' own configs below the home directory: no check may find the
# machine's, so HOME is a scratch directory of its own and XDG_CONFIG_HOME is unset.
export HOME="$scratch/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME

declare -gA pane_sockets=()  # the socket of each live pane's server, by pane name
panes=0                      # panes started so far
pane_seconds=60              # the longest a pane lives; a script may raise it before starting one
trap 'end_panes; rm -rf "$scratch"' EXIT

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

# Ends the check as failed, showing every live pane.
fail() {
  echo "FAIL: $*" >&2
  local name
  for name in "${!pane_sockets[@]}"; do
    echo "--- screen of pane $name ---" >&2
    screen_text "$name" >&2 2>/dev/null
  done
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

# For checks that use several boards: a fresh copy of the sample board at $work/$1.
sample_copy() { rm -rf "${work:?}/$1" && cp -R "$source_dir/samples/board/c" "$work/$1"; }

# Runs zonefix on the copy $1 with keys Y and x and the remaining arguments; the status in
# $status, the screens in $work/$1.out, standard error in $work/$1.err.
run_copy() {
  local copy=$1
  shift
  status=0
  (cd "$work/$copy/WC30" && printf 'Yx' |
    ZONEFIX_DRIVE_C="$work/$copy" "$zonefix" "$@" >"$work/$copy.out" 2>"$work/$copy.err") ||
    status=$?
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
#
# A pane has a name, its tmux session's name; the pane functions take it as an optional
# argument, "zf" by default. Each pane runs in a tmux server of its own, on a socket of its own
# in the scratch directory; several panes may be live at once, and restarting a pane waits
# until its old server has ended. The default pane keeps its files under plain names
# ($work/status, $work/stty, $work/capture); pane P uses $work/P.status and so on.

# The file of kind $2 (status, stty, capture, script) of pane $1.
pane_file() {
  if [[ $1 == zf ]]; then echo "$work/$2"; else echo "$work/$1.$2"; fi
}

# tmux on the server of pane $1 (the rest are tmux's arguments).
tm_on() {
  local name=$1
  shift
  tmux -S "${pane_sockets[$name]:-$scratch/tmux-none}" -f /dev/null -u "$@"
}
# tmux on the default pane's server.
tm() { tm_on zf "$@"; }

# Ends the server of pane $1 (default zf), if live, and waits until its process is gone.
end_pane() {
  local name=${1:-zf}
  [[ -n ${pane_sockets[$name]:-} ]] || return 0
  local pid
  pid=$(tm_on "$name" display -p '#{pid}' 2>/dev/null)
  tm_on "$name" kill-server 2>/dev/null
  if [[ -n $pid ]]; then
    local limit=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < limit)); do sleep 0.05; done
  fi
  rm -f "${pane_sockets[$name]}"
  unset "pane_sockets[$name]"
}

# Ends every live pane's server, waiting for each.
end_panes() {
  local name
  for name in "${!pane_sockets[@]}"; do end_pane "$name"; done
}

# Starts pane $4 (default zf) of COLUMNS x ROWS whose bash runs the shell text `$3` with
# NO_COLOR unset; afterwards the exit status goes to its status file and `stty -a` to its stty
# file, and the pane stays so that its last screen can be read. The pane's bash outlives a
# Ctrl+C meant for the command, however late the signal reaches it (a trapped signal is reset
# to its default in the command). The pane ends within $pane_seconds whatever happens, so
# that no server outlives a check cut short; --foreground keeps Ctrl+C to one signal for the
# command.
start_pane() {
  local columns=$1 rows=$2 command=$3 name=${4:-zf}
  local status stty script
  status=$(pane_file "$name" status)
  stty=$(pane_file "$name" stty)
  script=$(pane_file "$name" pane.sh)
  need tmux
  end_pane "$name"
  rm -f "$status" "$stty"
  panes=$((panes + 1))
  cat >"$script" <<PANE
trap : INT
unset NO_COLOR
$command
echo \$? >'$status.tmp'
stty -a >'$stty' 2>&1
mv '$status.tmp' '$status'
exec sleep 600
PANE
  pane_sockets[$name]="$scratch/tmux-$panes"
  tm_on "$name" new-session -d -x "$columns" -y "$rows" -s "$name" \
    "timeout --foreground $pane_seconds bash --norc --noprofile '$script'" ||
    fail "tmux could not start pane $name"
}

# Starts pane $5 (default zf) of COLUMNS x ROWS that runs the shell text `$4` in the WC30
# directory of board $work/$3, which is drive C.
start_on_board() {
  local columns=$1 rows=$2 board="$work/$3" command=$4
  start_pane "$columns" "$rows" "export ZONEFIX_DRIVE_C='$board'
cd '$board/WC30' || exit
$command" "${5:-zf}"
}

# Starts zonefix in an 80x25 pane on board $work/$1; the rest are VAR=value for its
# environment (NO_COLOR=1 ...).
start_zonefix() {
  local board=$1 exports=""
  shift
  (($#)) && exports="export $*;"
  start_on_board 80 25 "$board" "$exports '$zonefix'"
}

# Pane $1 (default zf) as text, one line a row.
screen_text() { tm_on "${1:-zf}" capture-pane -p -t "${1:-zf}"; }
# Pane $1 (default zf) as text with its colours as SGR sequences.
screen_colours() { tm_on "${1:-zf}" capture-pane -p -e -t "${1:-zf}"; }
# Pane $1 (default zf) with its colours, saved to its capture file.
capture_colours() { screen_colours "${1:-zf}" >"$(pane_file "${1:-zf}" capture)"; }
# Row $1 (1-based) of pane $2 (default zf).
row() { screen_text "${2:-zf}" | sed -n "${1}p"; }
# "FG/BG" colour names of the cell at row $1, column $2 of pane $3's last capture_colours.
cell_colours() { python3 "$here/tty_tool.py" cell "$(pane_file "${3:-zf}" capture)" "$1" "$2"; }
# Sends keys to pane $1 (tmux key names: y, Enter, Escape, C-c ...).
keys_on() {
  local name=$1
  shift
  tm_on "$name" send-keys -t "$name" "$@"
}
# Sends keys to the default pane.
keys() { keys_on zf "$@"; }

# Waits up to $2 seconds (default 10) until pane $3 (default zf) shows text $1.
wait_for() {
  local limit=$((SECONDS + ${2:-10}))
  until screen_text "${3:-zf}" | grep -qF -- "$1"; do
    ((SECONDS < limit)) || fail "${3:-zf} never showed '$1'"
    sleep 0.1
  done
}

# Waits up to $2 seconds (default 20) until the command of pane $1 (default zf) has ended and
# prints its exit status ("still running" if it has not).
exit_status() {
  local status limit=$((SECONDS + ${2:-20}))
  status=$(pane_file "${1:-zf}" status)
  until [[ -f $status ]]; do
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$status"
}

# Cursor position "ROW COL", 1-based, in pane $1 (default zf).
cursor_at() { tm_on "${1:-zf}" display -p -t "${1:-zf}" '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }

# Pane $2 (default zf) came back in cooked mode with echo and the cursor visible.
expect_cooked_terminal() {
  local what=$1 name=${2:-zf} stty
  stty=$(pane_file "$name" stty)
  grep -qE '(^| )icanon( |$)' "$stty" || fail "$what: terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$stty" || fail "$what: terminal left without echo"
  [[ $(tm_on "$name" display -p -t "$name" '#{cursor_flag}') == 1 ]] || fail "$what: cursor left hidden"
}

# As expect_cooked_terminal, with the cursor at the start of row 25 below zonefix's summary
# line, which followed the screen (moved up two rows).
expect_terminal_restored() {
  expect_cooked_terminal "$1" "${2:-zf}"
  [[ $(cursor_at "${2:-zf}") == "25 1" ]] || fail "$1: cursor left at $(cursor_at "${2:-zf}")"
}

# The pid of the program in pane $1 (default zf; the pane runs timeout, which runs the pane's
# bash).
zonefix_pid() {
  local name=${1:-zf}
  ps -o pid= --ppid "$(pgrep -P "$(tm_on "$name" display -p -t "$name" '#{pane_pid}')")" |
    tr -d ' ' | head -n1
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

# Checks that row $1 of pane $3 (default zf) is exactly $2.
expect_row() {
  local got
  got=$(row "$1" "${3:-zf}")
  [[ $got == "$2" ]] || fail "row $1: want '$2', got '$got'"
}

# Checks text $3 at row $1, column $2 of pane $4 (default zf).
expect_at() {
  local line
  line=$(row "$1" "${4:-zf}")
  [[ ${line:$(($2 - 1)):${#3}} == "$3" ]] || fail "row $1 col $2: want '$3', got '${line}'"
}

# Checks that rows 1 to $3 of captures $1 and $2 (files) are the same, cell by cell with
# their colours when the captures hold them; names the first row that differs.
expect_same_rows() {
  local first=$1 second=$2 rows=$3 r
  for ((r = 1; r <= rows; ++r)); do
    [[ $(sed -n "${r}p" "$first") == "$(sed -n "${r}p" "$second")" ]] ||
      fail "row $r differs: '$(sed -n "${r}p" "$first")' and '$(sed -n "${r}p" "$second")'"
  done
}
