#!/usr/bin/env bash
# zonefix.exe under Wine in a tmux pane, on a scratch copy of the sample board, answered Y.
# Started as by a double click (shell_start.exe, run as explorer.exe, starts it on the pane's
# console and lets go of the console), it asks for a key after its last screen, keeps the
# window without one, and ends with the run's status once a key comes. Started from a command
# line, directly or with its starter still on the console, it ends without asking. One case a
# run:
#
#   closing_console.sh CASE WINE_RUN ZONEFIX.EXE SHELL_START.EXE SOURCE_DIR
#
#   shell    started through explorer.exe, alone on its console: waits for a key
#   direct   `wine zonefix.exe`: no parent of that name, no wait
#   stay     started through explorer.exe, which stays on the console: no wait
set -uo pipefail
case=$1
wine_run=$2
zonefix=$3
shell_start=$4
source_dir=$5
export LC_ALL=C.UTF-8
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
work=$(realpath "$(mktemp -d)")
tm() { tmux -S "$work/tmux" -f /dev/null -u "$@"; }
cleanup() {
  tm kill-server 2>/dev/null && sleep 0.5
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $case: $*" >&2
  failures=$((failures + 1))
}
text() { tm capture-pane -p -t run; }
# The limits on waits bound hangs; a slower build stretches them by ZONEFIX_TIME_FACTOR.
factor=${ZONEFIX_TIME_FACTOR:-1}
seconds() { awk -v s="$1" -v f="$factor" 'BEGIN { printf "%d", s * f + 0.999 }'; }
windows_path() { echo "Z:${1//\//\\}"; }
message="Press any key to close this window."
board=$work/c

# Starts the pane, 80 x 25, running the shell text $1 in a fresh copy of the sample board;
# the pane's shell notes the exit status in $work/status.
start() {
  rm -rf "$board"
  cp -R "$source_dir/samples/board/c" "$board"
  cat >"$work/pane.sh" <<PANE
cd '$board/WC30' || exit
ZONEFIX_DRIVE_C='$(windows_path "$board")' $1
echo \$? >'$work/status.tmp'
mv '$work/status.tmp' '$work/status'
exec sleep 600
PANE
  tm new-session -d -x 80 -y 25 -s run "timeout 300 bash --norc --noprofile '$work/pane.sh'" ||
    fail "tmux could not start the pane"
}

# Waits up to $2 seconds (stretched) for text $1 in the pane; a run that ends first fails it
# at once.
wait_for() {
  local limit=$((SECONDS + $(seconds "$2")))
  until text | grep -qF -- "$1"; do
    if [[ -f $work/status ]]; then
      fail "ended (status $(cat "$work/status")) with no '$1':"
      text >&2
      return 1
    fi
    ((SECONDS < limit)) || { fail "no '$1' in the pane:"; text >&2; return 1; }
    sleep 0.1
  done
}

# Waits up to 60 s (stretched) until the pane's terminal echoes no more: Wine's console turns
# the echo off on its own time, which may come after the prompt is drawn.
wait_raw() {
  local tty limit=$((SECONDS + $(seconds 60)))
  tty=$(tm display -p -t run '#{pane_tty}')
  until stty -F "$tty" -a 2>/dev/null | grep -qE '(^| )-echo( |$)'; do
    ((SECONDS < limit)) || { fail "the terminal still echoes"; return 1; }
    sleep 0.1
  done
}

# True while the zonefix.exe of this run (the one working in this board) is running: the
# process Wine starts for a child is not below the pane's shell, so it is found by its folder.
zonefix_running() {
  local comm
  for comm in /proc/[0-9]*/comm; do
    [[ $(cat "$comm" 2>/dev/null) == zonefix.exe ]] || continue
    [[ $(readlink "${comm%/comm}/cwd" 2>/dev/null) == "$board/WC30" ]] && return 0
  done
  return 1
}

# The prompt, answered Y; the run then updates the board and shows its closing screen.
answer_yes() {
  wait_for "OK to proceed" 60 && wait_raw || return 1
  tm send-keys -t run Y
}

# Waits up to 60 s (stretched) for the run to end and gives its exit status; with $1 "unasked",
# a run that asks for a key meanwhile is not waited for.
ended() {
  local limit=$((SECONDS + $(seconds 60)))
  until [[ -f $work/status ]]; do
    [[ ${1:-} == unasked ]] && text | grep -qF -- "$message" && { echo "asked for a key"; return; }
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$work/status"
}

zonefix_windows=$(windows_path "$zonefix")
cp "$shell_start" "$work/explorer.exe"
case $case in
  shell)
    start "'$wine_run' '$work/explorer.exe' '$zonefix_windows'"
    answer_yes && wait_for "$message" 60 || exit 1
    # The window stays while no key comes.
    sleep 2
    [[ -f $work/status ]] && fail "ended without a key, status $(cat "$work/status")"
    zonefix_running || fail "zonefix.exe is gone while the window waits for a key"
    tm send-keys -t run x
    status=$(ended)
    [[ $status == 0 ]] || fail "after a key: exit status $status, not 0"
    ;;
  direct | stay)
    command="'$wine_run' '$zonefix_windows'"
    [[ $case == stay ]] && command="'$wine_run' '$work/explorer.exe' --stay '$zonefix_windows'"
    start "$command"
    answer_yes || exit 1
    status=$(ended unasked)
    [[ $status == 0 ]] || fail "exit status $status, not 0:"$'\n'"$(text)"
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
# The run itself is the same whichever way it was started.
cmp -s "$board/WC30/DATA/ALLUSERS.DAT" "$source_dir/samples/expected/ALLUSERS.DAT" ||
  fail "ALLUSERS.DAT differs from the expected one"

((failures == 0)) || exit 1
echo "closing console under Wine, $case: ok"
