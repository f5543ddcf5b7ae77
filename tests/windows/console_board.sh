#!/usr/bin/env bash
# zonefix.exe under Wine in a real console (a tmux pane) on the sample board: the prompt
# screen's cells and colours, Y proceeds to the update, Escape cancels, Ctrl+C stops with
# 130, NO_COLOR (and not TERM) takes the colours away, a small console is refused; after
# each, the terminal's mode is as it was before.
set -uo pipefail
wine_run=$1
zonefix=$2
source_dir=$3
expected=$source_dir/samples/expected/ALLUSERS.DAT
command -v tmux >/dev/null || { echo "no tmux" >&2; exit 1; }
work=$(mktemp -d)
socket="zonefix-wine-board-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.5
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}
pane() { tmux -L "$socket" capture-pane -p "$@" -t board; }

# Waits up to 60 s for `text` in the pane.
wait_for() {
  for _ in $(seq 600); do
    pane 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no '$1' in the pane:"
  pane >&2
  return 1
}

# Waits for the run to end; gives its exit status.
run_status() {
  for _ in $(seq 600); do [[ -s $work/after ]] && break; sleep 0.1; done
  cat "$work/status" 2>/dev/null
}

# A fresh board and one run of zonefix.exe on it in a fresh pane of $1 x $2 (default
# 120 x 40: Wine's console, drawing into a pane of 100 columns or fewer, breaks some rows
# early), up to its prompt unless $3 is "no-prompt"; $4 sets more of its environment.
run_board() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.5
  rm -rf "$work/c" "$work/status" "$work/before" "$work/after"
  cp -R "$source_dir/samples/board/c" "$work/c"
  tmux -L "$socket" new-session -d -s board -x "${1:-120}" -y "${2:-40}" \
    "cd '$work/c/WC30'; stty -g >'$work/before'; ${4:-} ZONEFIX_DRIVE_C='Z:$work/c' '$wine_run' '$zonefix'; echo \$? >'$work/status'; stty -g >'$work/after'; sleep 60"
  [[ ${3:-} == no-prompt ]] || wait_for "OK to proceed"
}
users=WC30/DATA/ALLUSERS.DAT

run_board || exit 1
screen=$(pane)
grep -qF "╔" <<<"$screen" || fail "prompt screen: no frame"
grep -q "OK to proceed \[Y/n\]:" <<<"$screen" || fail "prompt screen: no prompt row"
row15=$(sed -n 15p <<<"$screen")
[[ $row15 == "║$(printf '%18s' '')OK to proceed [Y/n]: $(printf '%38s' '')║" ]] ||
  fail "prompt row: '$row15'"
[[ $(sed -n 25p <<<"$screen") == "╚$(printf '═%.0s' $(seq 77))╝" ]] || fail "bottom row"
# Colours cell by cell, as on a POSIX terminal: the frame light cyan on blue, the prompt
# yellow on blue.
pane -e >"$work/capture"
cell() { python3 "$source_dir/tests/e2e/tty_tool.py" cell "$work/capture" "$1" "$2"; }
[[ $(cell 1 1) == "light cyan/blue" ]] || fail "frame cell: $(cell 1 1)"
[[ $(cell 15 20) == "yellow/blue" ]] || fail "prompt cell: $(cell 15 20)"
tmux -L "$socket" send-keys -t board Y
wait_for "Telephone Area Codes Updated" && tmux -L "$socket" send-keys -t board x
[[ $(run_status) == 0 ]] || fail "Y: exit status $(cat "$work/status" 2>/dev/null)"
cmp -s "$work/c/$users" "$expected" || fail "Y: ALLUSERS.DAT differs from the expected one"
cmp -s "$work/before" "$work/after" || fail "Y: terminal mode not restored"

run_board || exit 1
tmux -L "$socket" send-keys -t board Escape
[[ $(run_status) == 1 ]] || fail "Escape: exit status $(cat "$work/status" 2>/dev/null)"
cmp -s "$work/c/$users" "$source_dir/samples/board/c/$users" || fail "Escape: ALLUSERS.DAT changed"
cmp -s "$work/before" "$work/after" || fail "Escape: terminal mode not restored"

run_board || exit 1
tmux -L "$socket" send-keys -t board C-c
[[ $(run_status) == 130 ]] || fail "Ctrl+C: exit status $(cat "$work/status" 2>/dev/null)"
cmp -s "$work/c/$users" "$source_dir/samples/board/c/$users" || fail "Ctrl+C: ALLUSERS.DAT changed"
cmp -s "$work/before" "$work/after" || fail "Ctrl+C: terminal mode not restored"

# NO_COLOR turns the colours off; TERM means nothing on Windows (even "dumb" gets the screen).
run_board 120 40 prompt "env NO_COLOR=1 TERM=dumb"
grep -qF "╔═" <(pane) || fail "NO_COLOR: no frame"
colour_codes=$(pane -e | python3 "$source_dir/tests/e2e/tty_tool.py" sgr /dev/stdin | tr ';' '\n' |
  grep -E '^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$' | sort -u | tr '\n' ' ')
[[ -z $colour_codes ]] || fail "NO_COLOR: colour codes $colour_codes"
tmux -L "$socket" send-keys -t board Escape
[[ $(run_status) == 1 ]] || fail "NO_COLOR: exit status $(cat "$work/status" 2>/dev/null)"

# A console below 80 x 25 is refused with a message, before anything is drawn.
run_board 70 20 no-prompt
[[ $(run_status) == 1 ]] || fail "small console: exit status $(cat "$work/status" 2>/dev/null)"
pane | tr -d '\n' | grep -q "the terminal is 70 columns by 20 rows" ||
  fail "small console: no refusal: $(pane)"
cmp -s "$work/before" "$work/after" || fail "small console: terminal mode not restored"

((failures == 0)) || exit 1
echo "console board under Wine: ok"
