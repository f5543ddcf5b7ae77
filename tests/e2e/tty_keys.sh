#!/usr/bin/env bash
# Keys at "OK to proceed [Y/n]: " in a real terminal: y, Y and Enter go on with the update;
# n, N and Escape cancel it with nothing written; x and cursor keys are ignored. With the
# screen on the terminal and the keys from a pipe, a key from the pipe answers and the end
# of the input cancels.
source "$(dirname "$0")/harness.bash"

standard_board original

# Runs zonefix on a fresh board, sends the keys, and checks the outcome: "update" or "cancel".
try_keys() {
  local outcome=$1
  shift
  rm -rf "$work/board" && cp -r "$work/original" "$work/board"
  start_zonefix board
  wait_for "OK to proceed [Y/n]: "
  keys "$@"
  local changed
  if [[ $outcome == update ]]; then
    wait_for "Telephone Area Codes Updated"
    keys x
    [[ $(exit_status) == 0 ]] || fail "keys $*: status $(exit_status), want 0"
    changed=$(python3 "$here/tty_tool.py" changed "$work/original/WC30/DATA/ALLUSERS.DAT" \
      "$work/board/WC30/DATA/ALLUSERS.DAT" 128)
    [[ $changed == 2 ]] || fail "keys $*: $changed records rewritten, want 2"
  else
    wait_for "CANCELLED AT OPERATOR'S REQUEST"
    keys x
    [[ $(exit_status) == 1 ]] || fail "keys $*: status $(exit_status), want 1"
    cmp -s "$work/original/WC30/DATA/ALLUSERS.DAT" "$work/board/WC30/DATA/ALLUSERS.DAT" ||
      fail "keys $*: the user file changed after a cancel"
  fi
}

try_keys update y
try_keys update Y
try_keys update Enter
try_keys cancel n
try_keys cancel N
try_keys cancel Escape

# Ignored keys: no echo, no answer; the prompt still waits, then takes a real answer.
rm -rf "$work/board" && cp -r "$work/original" "$work/board"
start_zonefix board
wait_for "OK to proceed [Y/n]: "
keys x Up Left F1 Home 7
sleep 0.5
expect_row 15 "$(frame_row 20 "OK to proceed [Y/n]: ")"
[[ ! -f $work/status ]] || fail "zonefix ended on an ignored key"
[[ $(cursor_at) == "15 41" ]] || fail "cursor moved to $(cursor_at) on ignored keys"
keys N
wait_for "CANCELLED AT OPERATOR'S REQUEST"
keys x
[[ $(exit_status) == 1 ]] || fail "cancel after ignored keys: status $(exit_status)"

# Keys from a pipe, the screen on the terminal: "n" cancels and is echoed; the end of the
# input cancels too.
for input in "printf n |" "</dev/null"; do
  rm -rf "$work/board" && cp -r "$work/original" "$work/board"
  if [[ $input == "<"* ]]; then command="'$zonefix' $input"; else command="$input '$zonefix'"; fi
  start_on_board 80 25 board "$command"
  wait_for "CANCELLED AT OPERATOR'S REQUEST"
  [[ $(exit_status) == 1 ]] || fail "input $input: status $(exit_status), want 1"
  # The ended screen stands higher, above the user file's line and the summary line.
  if [[ $input == printf* ]]; then
    screen_text | grep -qxF "$(frame_row 20 "OK to proceed [Y/n]: N")" ||
      fail "input $input: the answer N is not shown behind the prompt"
  fi
  expect_terminal_restored "input $input"
  cmp -s "$work/original/WC30/DATA/ALLUSERS.DAT" "$work/board/WC30/DATA/ALLUSERS.DAT" ||
    fail "input $input: the user file changed after a cancel"
done

finish
