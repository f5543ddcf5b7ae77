#!/usr/bin/env bash
# Every way zonefix ends in a real terminal leaves it in cooked mode with the cursor visible
# and the last screen still there, moved up by the lines below it (the user file named at the
# prompt, then the summary line): the normal end, a cancel, a missing user file, an error
# report, the stop signals SIGINT (Ctrl+C at the prompt) and SIGTERM (during the closing
# pause), a fatal signal (SIGQUIT), and a terminal too small to start on.
source "$(dirname "$0")/harness.bash"

bottom=$(edge_row ╚ ═ ╝)
standard_board pristine
pristine="$work/pristine/WC30/DATA/ALLUSERS.DAT"

# Starts zonefix on the standard board $1 (made unless it exists) and, at the prompt, sends
# the remaining arguments as keys.
answer() {
  local board=$1
  shift
  [[ -d $work/$board ]] || standard_board "$board"
  start_zonefix "$board"
  wait_for "OK to proceed [Y/n]: "
  if (($#)); then keys "$@"; fi
}

# The line standard error names the user file of board $1 with before the prompt.
place_line() { echo "zonefix: ALLUSERS.DAT is $work/$1/WC30/DATA/ALLUSERS.DAT (4 records)"; }

# The normal end clears the screen in plain colours; only the user file's line and the
# summary stay, at the bottom.
answer normal y
wait_for "Telephone Area Codes Updated"
keys x
[[ $(exit_status) == 0 ]] || fail "normal end: status $(exit_status)"
expect_terminal_restored "normal end"
# The summary's lines: the counts, then the backup on a line of its own, which may wrap;
# the user file's line comes before them.
summary="zonefix: 3 records read, 2 rewritten in C:\WC30\DATA\ALLUSERS.DAT"$'\n'
summary+="zonefix: the file as it was is in $work/normal/WC30/DATA/ALLUSERS.DAT."
joined=$(tm capture-pane -p -J -t zf | sed '/^ *$/d')
[[ $joined == "$(place_line normal)"$'\n'"$summary"*.bak ]] ||
  fail "normal end: want only the user file's line and the summary '$summary*.bak', got '$joined'"

# A cancel leaves its message and the frame on the screen.
answer cancel n
wait_for "CANCELLED AT OPERATOR'S REQUEST"
[[ $(exit_status) == 1 ]] || fail "cancel: status $(exit_status)"
expect_terminal_restored "cancel"
joined=$(tm capture-pane -p -J -t zf | sed '/^ *$/d')
grep -qxF "$(centred_row "CANCELLED AT OPERATOR'S REQUEST")" <<<"$joined" || fail "cancel: $joined"
[[ $(tail -n 3 <<<"$joined") == "$bottom"$'\n'"$(place_line cancel)"$'\n'"zonefix: cancelled at the prompt; nothing written" ]] ||
  fail "cancel: $joined"

# A board without its user file: the full path is named, nothing is asked.
standard_board missing
rm "$work/missing/WC30/DATA/ALLUSERS.DAT"
start_zonefix missing
wait_for 'UNABLE TO LOCATE C:\WC30\DATA\ALLUSERS.DAT'
[[ $(exit_status) == 1 ]] || fail "missing user file: status $(exit_status)"
expect_terminal_restored "missing user file"
screen_text | grep -qF "OK to proceed" && fail "missing user file: the prompt was shown"
joined=$(tm capture-pane -p -J -t zf | sed '/^ *$/d')
[[ $(tail -n 1 <<<"$joined") == "zonefix: C:\WC30\DATA\ALLUSERS.DAT not found at $work/missing/WC30/DATA/ALLUSERS.DAT; nothing written" ]] ||
  fail "missing user file: $joined"

# A user data file that cannot be opened (a directory by that name) is reported by code.
standard_board error
rm "$work/error/WC30/DATA/ALLUSERS.DAT" && mkdir "$work/error/WC30/DATA/ALLUSERS.DAT"
answer error y
wait_for "ECode error:"
[[ $(exit_status) == 4 ]] || fail "error report: status $(exit_status)"
expect_terminal_restored "error report"
# Below the screen: the user file (no records to count in a directory), the failed operation
# with both paths and the host's reason, then the summary; the long lines wrap, so the rows
# are read joined.
joined=$(tm capture-pane -p -J -t zf | sed '/^ *$/d')
grep -qE '^║ +ECode error: 261, Element: 0 +║$' <<<"$joined" || fail "error row: $joined"
[[ $(tail -n 4 <<<"$joined" | head -n 1) == "$bottom" ]] || fail "error report: $joined"
[[ $(tail -n 3 <<<"$joined" | head -n 1) == "zonefix: ALLUSERS.DAT is $work/error/WC30/DATA/ALLUSERS.DAT" ]] ||
  fail "error report's user file: $joined"
error_line="zonefix: opening C:\WC30\DATA\ALLUSERS.DAT ($work/error/WC30/DATA/ALLUSERS.DAT): Is a directory (DOS error 261)"
[[ $(tail -n 2 <<<"$joined" | head -n 1) == "$error_line" ]] || fail "error line: $joined"
[[ $(tail -n 1 <<<"$joined") == "zonefix: DOS service error 261 after 0 records read, 0 rewritten" ]] ||
  fail "error summary: $joined"

# Ctrl+C at the prompt: SIGINT, status 130, the prompt screen stays.
answer interrupt C-c
[[ $(exit_status) == 130 ]] || fail "SIGINT: status $(exit_status)"
expect_terminal_restored "SIGINT"
screen_text | grep -qF "OK to proceed [Y/n]: " || fail "SIGINT: the prompt screen is gone"
expect_row 24 "zonefix: stopped by signal 2 after 0 records read, 0 rewritten"
cmp -s "$work/interrupt/WC30/DATA/ALLUSERS.DAT" "$pristine" || fail "SIGINT: the user file changed"

# SIGTERM during the closing pause: status 143, the working screen stays.
answer terminate y
wait_for "Telephone Area Codes Updated"
kill -TERM "$(zonefix_pid)"
[[ $(exit_status) == 143 ]] || fail "SIGTERM: status $(exit_status)"
expect_terminal_restored "SIGTERM"
screen_text | grep -qF "Records Fixed: 2" || fail "SIGTERM: the working screen is gone"
summary="zonefix: stopped by signal 15 after 3 records read, 2 rewritten"$'\n'
summary+="zonefix: the file as it was is in $work/terminate/WC30/DATA/ALLUSERS.DAT."
joined=$(tm capture-pane -p -J -t zf | sed '/^ *$/d' | tail -n 2)
[[ $joined == "$summary"*.bak ]] || fail "SIGTERM: want the summary '$summary*.bak', got '$joined'"

# SIGQUIT at the prompt: the process dies by it (131), the terminal is given back.
answer quit
kill -QUIT "$(zonefix_pid)"
[[ $(exit_status) == 131 ]] || fail "SIGQUIT: status $(exit_status)"
expect_cooked_terminal "SIGQUIT"
cmp -s "$work/quit/WC30/DATA/ALLUSERS.DAT" "$pristine" || fail "SIGQUIT: the user file changed"

# A terminal smaller than 80x24 is refused on standard error before anything is drawn.
standard_board small
start_on_board 70 20 small "'$zonefix' 2>'$work/stderr'"
[[ $(exit_status) == 1 ]] || fail "small terminal: status $(exit_status)"
grep -qF "the terminal is 70 columns by 20 rows" "$work/stderr" ||
  fail "small terminal: message '$(cat "$work/stderr")'"
screen_text | grep -q '[═║]' && fail "small terminal: drew the frame"
expect_cooked_terminal "small terminal"
cmp -s "$work/small/WC30/DATA/ALLUSERS.DAT" "$pristine" || fail "small terminal: the user file changed"

finish
