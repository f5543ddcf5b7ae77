#!/usr/bin/env bash
# The console twins under Wine in a tmux pane: keys sent by tmux arrive as the PC keystrokes
# of the terminal key decoder, colours and box characters are drawn through the console API,
# the screen buffer is sized to 80x25 while the probe runs and put back after, Ctrl+C stops
# with 130, and the terminal's mode is back as it was afterwards.
set -uo pipefail
wine_run=$1
probe=$2
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
work=$(mktemp -d)
socket="zonefix-wine-$$"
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

# Waits up to 60 s for `text` in the pane.
wait_for() {
  for _ in $(seq 600); do
    tmux -L "$socket" capture-pane -p -t probe 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no '$1' in the pane:"
  tmux -L "$socket" capture-pane -p -t probe >&2
  return 1
}

# One run of the probe in a fresh 100 x 30 pane; the pane's shell notes the terminal mode
# before and after, and the exit status. Wine's console gives the terminal its mode back on
# its own time, which may come after the probe has ended: the mode after is taken once it is
# the one before, or after 30 s.
run_probe() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.5
  cat >"$work/pane.sh" <<PANE
stty -g >'$work/before'
'$wine_run' '$probe'
echo \$? >'$work/status'
for _ in \$(seq 300); do [[ \$(stty -g) == "\$(cat '$work/before')" ]] && break; sleep 0.1; done
stty -g >'$work/after'
sleep 60
PANE
  tmux -L "$socket" new-session -d -s probe -x 100 -y 30 "bash --norc --noprofile '$work/pane.sh'"
  wait_for "ready"
  wait_raw
}

# Waits up to 60 s until the pane's terminal echoes no more: Wine's console turns the echo off
# on its own time, which may come after the probe has drawn.
wait_raw() {
  local tty
  tty=$(tmux -L "$socket" display -p -t probe '#{pane_tty}')
  for _ in $(seq 600); do
    stty -F "$tty" -a 2>/dev/null | grep -qE '(^| )-echo( |$)' && return 0
    sleep 0.1
  done
  fail "the terminal still echoes"
}

run_probe || exit 1
# One key at a time, as typed: a terminal cannot tell Escape from the start of the next key
# when both come at once. The next key goes once the probe has shown the last (q ends it).
sent=0
for key in y Escape Up F1 F12 Enter q; do
  tmux -L "$socket" send-keys -t probe "$key"
  sent=$((sent + 1))
  [[ $key == q ]] && break
  for _ in $(seq 600); do
    (($(tmux -L "$socket" capture-pane -p -t probe | grep -c '^key ') >= sent)) && break
    sleep 0.1
  done
done
for _ in $(seq 600); do [[ -s $work/after ]] && break; sleep 0.1; done
screen=$(tmux -L "$socket" capture-pane -p -t probe)
expected="key 121/0
key 27/1
key 0/72
key 0/59
key 0/134
key 13/28
key 113/0"
keys=$(grep '^key ' <<<"$screen")
[[ $keys == "$expected" ]] || fail "keys: $keys"
grep -qF "╔═╗ ready input 1" <<<"$screen" || fail "box characters, raw input: $(head -1 <<<"$screen")"
grep -q "^buffer 100x30/100x30 80x25/80x25 100x30/100x30" <<<"$screen" ||
  fail "buffer sizes: $(grep buffer <<<"$screen")"
# Yellow on blue: the console attribute 0x1E as the pane shows it.
tmux -L "$socket" capture-pane -p -e -t probe | head -1 | grep -qF $'\e[93m\e[44m╔' ||
  fail "colours: $(tmux -L "$socket" capture-pane -p -e -t probe | head -1 | cat -v)"
[[ $(cat "$work/status") == 0 ]] || fail "status after q: $(cat "$work/status")"
cmp -s "$work/before" "$work/after" || fail "terminal mode not restored after q"

rm -f "$work/status" "$work/after"
run_probe || exit 1
tmux -L "$socket" send-keys -t probe C-c
for _ in $(seq 600); do [[ -s $work/after ]] && break; sleep 0.1; done
grep -q "stopped 2" <(tmux -L "$socket" capture-pane -p -t probe) || fail "no stop seen"
[[ $(cat "$work/status" 2>/dev/null) == 130 ]] || fail "status after Ctrl+C: $(cat "$work/status" 2>/dev/null)"
cmp -s "$work/before" "$work/after" || fail "terminal mode not restored after Ctrl+C"

((failures == 0)) || exit 1
echo "console keys: all checks passed"
