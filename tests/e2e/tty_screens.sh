#!/usr/bin/env bash
# zonefix in a real 80x25 terminal: the title frame, the confirmation screen and the working
# screen cell by cell, their colours (yellow and light cyan on blue; plain with NO_COLOR), and
# a name holding ESC [ 2 J shown as glyphs without clearing the screen.

source "$(dirname "$0")/harness.bash"

version=$("$zonefix" --version | head -n 1)
top=$(edge_row ╔ ═ ╗)
separator=$(edge_row ╠ ═ ╣)
bottom=$(edge_row ╚ ═ ╝)
blank=$(frame_row)

# The background of the blank at row $1, column $2 of the last capture_colours: a blank shows
# nothing else, and the foreground terminals record for it after an erase differs.
blank_background() {
  local colours
  colours=$(cell_colours "$1" "$2")
  echo "${colours#*/}"
}

# --- The confirmation screen, every row.
standard_board board
start_zonefix board
wait_for "OK to proceed [Y/n]: "
expect_row 1 "$top"
expect_row 2 "$(centred_row "$version")"
for r in 3 4; do  # the other title lines: any text, centred as the program centres
  text=$(row $r | sed 's/^║ *//; s/ *║$//')
  [[ -n $text ]] || fail "title row $r is empty"
  expect_row $r "$(centred_row "$text")"
done
expect_row 5 "$separator"
expect_row 6 "$blank"
expect_row 7 "$(centred_row "Telephone Area Code Updater: 714 = 714/909")"
expect_row 8 "$blank"
expect_row 9 "$(centred_row "Updating user record data from: TEST BOARD")"
expect_row 10 "$blank"
expect_row 11 "$(frame_row 20 " Original Area Code: 714")"
expect_row 12 "$blank"
expect_row 13 "$(frame_row 20 " Creating Area Code: 909")"
expect_row 14 "$blank"
expect_row 15 "$(frame_row 20 "OK to proceed [Y/n]: ")"
expect_row 16 "$blank"
# The file to be rewritten, with its records, on a row the prompt leaves blank.
expect_row 17 "$(centred_row "User file: $work/board/WC30/DATA/ALLUSERS.DAT, 4 records")"
for r in $(seq 18 24); do expect_row "$r" "$blank"; done
expect_row 25 "$bottom"
[[ $(cursor_at) == "15 41" ]] || fail "cursor at $(cursor_at), not behind the prompt"
[[ $(tm display -p -t zf '#{cursor_flag}') == 1 ]] || fail "cursor hidden at the prompt"

capture_colours
for cell in "1 1" "2 40" "25 79"; do  # frame, title: white on black adapted
  [[ $(cell_colours $cell) == "light cyan/blue" ]] || fail "cell $cell: $(cell_colours $cell)"
done
for cell in "6 2" "15 60" "24 78"; do  # blanks inside
  [[ $(blank_background $cell) == blue ]] || fail "blank $cell: $(cell_colours $cell)"
done
# Banner, system, prompt lines: bright white adapted; and the blank under the cursor, which
# some terminals draw in the cell's foreground.
for cell in "7 19" "9 19" "11 21" "15 20" "15 41"; do
  [[ $(cell_colours $cell) == "yellow/blue" ]] || fail "cell $cell: $(cell_colours $cell)"
done

# --- The working screen at the closing pause: the last record shown and both counters.
keys Y
wait_for "Telephone Area Codes Updated"
expect_row 1 "$top"
expect_row 5 "$separator"
expect_row 11 "$(frame_row 20 "  User's Name: CARLA LEE")"
expect_row 13 "$(frame_row 20 " Calling from: ANAHEIM, CA")"
expect_row 15 "$(frame_row 20 "  Voice Phone: 714-248-1234")"
expect_row 17 "$(frame_row 20 "   Data Phone: 213-555-0101")"
expect_row 19 "$(frame_row 20 "Records  Read: 3")"
expect_row 21 "$(frame_row 20 "Records Fixed: 2")"
expect_row 23 "$(centred_row "Telephone Area Codes Updated")"
for r in 12 14 16 18 20 22 24; do expect_row "$r" "$blank"; done
expect_row 25 "$bottom"
capture_colours
for cell in "11 22" "21 33"; do
  [[ $(cell_colours $cell) == "light cyan/blue" ]] || fail "label cell $cell: $(cell_colours $cell)"
done
for cell in "11 20" "21 34" "12 50"; do
  [[ $(blank_background $cell) == blue ]] || fail "blank $cell: $(cell_colours $cell)"
done
for cell in "11 35" "21 35" "23 26"; do
  [[ $(cell_colours $cell) == "yellow/blue" ]] || fail "value cell $cell: $(cell_colours $cell)"
done
keys x
[[ $(exit_status) == 0 ]] || fail "normal run ended with status $(exit_status)"

# --- NO_COLOR: the same screens with no colour at all.
standard_board plain
start_zonefix plain NO_COLOR=1
wait_for "OK to proceed [Y/n]: "
expect_row 1 "$top"
expect_row 7 "$(centred_row "Telephone Area Code Updater: 714 = 714/909")"
capture_colours
colour_codes=$(python3 "$here/tty_tool.py" sgr "$work/capture" | tr ';' '\n' |
  grep -E '^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$' | sort -u | tr '\n' ' ')
[[ -z $colour_codes ]] || fail "NO_COLOR screen uses colour codes: $colour_codes"
keys n
wait_for "CANCELLED AT OPERATOR'S REQUEST"
keys x
[[ $(exit_status) == 1 ]] || fail "NO_COLOR cancel ended with status $(exit_status)"

# --- A name holding ESC [ 2 J is shown as glyphs; nothing is cleared.
make_board escape <<'RECORDS'
0|EVE \x1b[2J\x07|ESC \x1b[H CITY|714-242-1234|
RECORDS
start_zonefix escape
wait_for "OK to proceed [Y/n]: "
keys y
wait_for "Telephone Area Codes Updated"
expect_row 1 "$top"
expect_row 2 "$(centred_row "$version")"
expect_row 11 "$(frame_row 20 "  User's Name: EVE ←[2J•")"
expect_row 13 "$(frame_row 20 " Calling from: ESC ←[H CITY")"
expect_row 19 "$(frame_row 20 "Records  Read: 1")"
keys x
[[ $(exit_status) == 0 ]] || fail "run with escapes in the name ended with status $(exit_status)"

finish
