# Shared part of the checks that run zonefix in panes of a tmux server of their own (sourced
# by tests/e2e/pane_*.sh; arguments of the sourcing script: the zonefix binary and the build
# directory). The server's socket is zonefix-<pid>-<name of the script>; only that server is
# killed at the end, and the script waits until it is gone. Every wait polls for what the
# pane shows, with generous limits, so that a loaded machine only makes the check slower.

zonefix=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="zonefix-$$-$(basename "$0" .sh)"
tm() { tmux -L "$socket" -f /dev/null -u "$@"; }
cleanup() {
  local server path
  server=$(tm display -p '#{pid}' 2>/dev/null)
  path=$(tm display -p '#{socket_path}' 2>/dev/null)
  tm kill-server 2>/dev/null
  if [[ -n $server ]]; then
    local limit=$((SECONDS + 20))
    while kill -0 "$server" 2>/dev/null && ((SECONDS < limit)); do sleep 0.1; done
  fi
  [[ -n $path && -S $path ]] && rm -f "$path"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() { ((failures == 0)) && echo "all checks passed"; exit $((failures > 0)); }

# Starts session $1 of $2 columns by $3 rows running zonefix in directory $4 with drive C
# at $5. The pane records the exit status in $work/$1.status, then stays, so that the last
# screen can be read; it ends within 120 s whatever happens.
start_pane() {
  local name=$1 columns=$2 rows=$3 directory=$4 drive=$5
  cat >"$work/$name.sh" <<PANE
unset NO_COLOR
export ZONEFIX_DRIVE_C='$drive'
cd '$directory' || exit
'$zonefix'
echo \$? >'$work/$name.tmp'
mv '$work/$name.tmp' '$work/$name.status'
exec sleep 600
PANE
  tm new-session -d -x "$columns" -y "$rows" -s "$name" \
    "timeout --foreground 120 bash --norc --noprofile '$work/$name.sh'"
}

# The pane of session $1 as text, one line a row; with colours as SGR sequences when $2 is -e.
pane_text() { tm capture-pane -p ${2:+"$2"} -t "$1"; }

# Waits up to $3 seconds (default 30) until the pane of session $1 shows text $2.
wait_for() {
  local limit=$((SECONDS + ${3:-30}))
  until pane_text "$1" | grep -qF -- "$2"; do
    ((SECONDS < limit)) || { fail "$1 never showed '$2'"; pane_text "$1" >&2; return 1; }
    sleep 0.1
  done
}

# Waits until zonefix in session $1 has ended and prints its exit status.
exit_status() {
  local limit=$((SECONDS + 60))
  until [[ -f $work/$1.status ]]; do
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$work/$1.status"
}

# Cursor position "ROW COL" (1-based) in session $1.
cursor_at() { tm display -p -t "$1" '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }

# Checks that rows 1 to $3 of captures $1 and $2 (files) are the same, cell by cell with
# their colours; names the first row that differs.
expect_same_rows() {
  local first=$1 second=$2 rows=$3 row
  for ((row = 1; row <= rows; ++row)); do
    if [[ $(sed -n "${row}p" "$first") != "$(sed -n "${row}p" "$second")" ]]; then
      fail "row $row differs: '$(sed -n "${row}p" "$first")' and '$(sed -n "${row}p" "$second")'"
      return
    fi
  done
}
