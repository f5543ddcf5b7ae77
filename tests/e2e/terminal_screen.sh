#!/usr/bin/env bash
# The screen driver in a real 80 x 25 terminal: the framed title screen as on DOS, colours,
# control bytes shown as glyphs, a key prompt, and the terminal given back afterwards.
set -u
source "$(dirname "$0")/terminal_common.bash"

frame_top="╔$(printf '═%.0s' $(seq 77))╗"
frame_bottom="╚$(printf '═%.0s' $(seq 77))╝"
separator="╠$(printf '═%.0s' $(seq 77))╣"

# The rows every run shows the same, whatever the colours.
expect_title_screen() {
  [[ $(screen_row 1) == "$frame_top" ]] || fail "top edge: $(screen_row 1)"
  [[ $(screen_row 25) == "$frame_bottom" ]] || fail "bottom edge: $(screen_row 25)"
  [[ $(screen_row 5) == "$separator" ]] || fail "separator: $(screen_row 5)"
  [[ $(screen_row 2) == "║                         Telephone Area Code Updater                         ║" ]] ||
    fail "title line: $(screen_row 2)"
  [[ $(screen_row 7) == "║                 Telephone Area Code Updater: 714 = 714/909                  ║" ]] ||
    fail "banner: $(screen_row 7)"
  for row in $(seq 6 24); do
    [[ $(screen_row "$row") == ║*║ ]] || fail "row $row lacks the frame's sides"
  done
  # The control bytes of the text are glyphs; the ESC of the record never reaches the terminal.
  [[ $(screen_row 11) == *"Control bytes: ☺←[31mred•"* ]] || fail "control bytes: $(screen_row 11)"
}

# 1. Colour: light cyan on blue for the frame, yellow on blue for the bright line.
start_pane 80 25 "TERM=screen $DRIVER"
wait_for_text "OK to proceed [Y/n]:"
expect_title_screen
colours=$(screen_with_attributes)
grep -q $'\e\[96m\e\[44m╔' <<<"$colours" || fail "frame not light cyan on blue"
grep -qE $'\e\\[93m *Bright line' <<<"$colours" || fail "bright line not yellow"
grep -q $'\e\[31m' <<<"$colours" && fail "a colour code from the text reached the terminal"
[[ $(cursor) == "12,50,1" ]] || fail "cursor not shown after the prompt: $(cursor)"
keys x
keys 7
sleep 0.3
[[ $(screen_row 13) == *"[Y/n]:  "* ]] || fail "an unacceptable key was echoed: $(screen_row 13)"
keys y
wait_for_text "Answer: Y"
[[ $(screen_row 13) == *"OK to proceed [Y/n]: Y"* ]] || fail "answer not echoed"
expect_end_with 0
expect_terminal_restored
[[ $(cursor) == "22,0,1" ]] || fail "cursor not left on row 23: $(cursor)"
[[ $(screen_row 15) == *"Answer: Y"* ]] || fail "the last screen did not stay"

# 2. NO_COLOR: the same screen drawn plain, and Enter answers the prompt.
start_pane 80 25 "TERM=screen NO_COLOR=1 $DRIVER"
wait_for_text "OK to proceed [Y/n]:"
expect_title_screen
grep -qE $'\e\\[(3|4|9)[0-7]m' <<<"$(screen_with_attributes)" && fail "colour codes with NO_COLOR"
keys Enter
wait_for_text "Answer: Enter"
expect_end_with 0
expect_terminal_restored

# 3. Keys from a pipe, screen on the terminal.
start_pane 80 25 "printf n | TERM=screen $DRIVER"
wait_for_text "Answer: N"
expect_title_screen
expect_end_with 0
echo "ok"
