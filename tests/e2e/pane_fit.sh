#!/usr/bin/env bash
# An 80x24 terminal, one row short of the screen, shows rows 1 to 24 of it exactly as an 80x25
# terminal does, cell by cell with the colours and the cursor, at the prompt and at the end;
# only row 25, the frame's bottom line, is left off.
source "$(dirname "$0")/harness.bash"
need tmux
pane_seconds=120

for size in 25 24; do
  cp -R "$source_dir/samples/board/c" "$work/board$size"
  start_on_board 80 "$size" "board$size" "'$zonefix'" "rows$size"
done
for size in 25 24; do wait_for "OK to proceed [Y/n]: " 30 "rows$size"; done
# The prompt names each board's own user file: the boards' names are masked.
for size in 25 24; do screen_colours "rows$size" | sed "s/board$size/boardNN/" >"$work/prompt$size"; done
expect_same_rows "$work/prompt25" "$work/prompt24" 24
[[ $(cursor_at rows24) == "$(cursor_at rows25)" ]] ||
  fail "cursor at $(cursor_at rows24) on 24 rows, $(cursor_at rows25) on 25"
[[ $(sed -n 25p "$work/prompt25") == *╚* ]] || fail "row 25 of 80x25 lacks the frame's bottom"
[[ $(sed -n 1p "$work/prompt24") == *╔* ]] || fail "80x24 scrolled: $(sed -n 1p "$work/prompt24")"

for size in 25 24; do keys_on "rows$size" y; done
for size in 25 24; do
  wait_for "Telephone Area Codes Updated" 30 "rows$size"
  screen_colours "rows$size" >"$work/end$size"
  screen_text "rows$size" >"$work/end$size.txt"
done
expect_same_rows "$work/end25" "$work/end24" 24
grep -qF "Records Fixed: 21" "$work/end24.txt" || fail "80x24: not the closing screen"

for size in 25 24; do
  status=$(exit_status "rows$size" 60)
  [[ $status == 0 ]] || fail "$size rows: exit status $status"
  cmp -s "$work/board$size/WC30/DATA/ALLUSERS.DAT" "$source_dir/samples/expected/ALLUSERS.DAT" ||
    fail "$size rows: ALLUSERS.DAT is not the expected one"
done
finish
