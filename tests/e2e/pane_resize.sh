#!/usr/bin/env bash
# A terminal resized during a run: made 60x20 at the prompt it shows only the request to
# enlarge it, and back at 80x25 the whole prompt screen again, cell by cell; made small again,
# the prompt still takes Y, the update runs to its end while only the request shows, and at
# 80x25 in the closing pause the whole closing screen is drawn. ALLUSERS.DAT ends byte for
# byte as a headless run leaves it.
source "$(dirname "$0")/harness.bash"
need tmux python3
pane_seconds=120

request="zonefix: please enlarge the terminal to 80x24 or more"
# A board of 30,000 records of 1,024 bytes, and the result of a headless run on a copy.
python3 "$source_dir/bench/make_board.py" "$work/board" --records 30000 --length 1024 >/dev/null
cp -R "$work/board" "$work/reference"
(cd "$work/reference" && printf 'Y' | env -u NO_COLOR ZONEFIX_DRIVE_C="$work/reference" "$zonefix" \
  >"$work/reference.txt" 2>/dev/null) || fail "headless reference run failed"
users="$work/board/DATA/ALLUSERS.DAT"
reference="$work/reference/DATA/ALLUSERS.DAT"
cmp -s "$users" "$reference" && fail "the reference run changed nothing"

# True when pane big shows the request and nothing of the screen.
only_request() {
  local text
  text=$(screen_text big)
  [[ $(grep -c . <<<"$text") -eq 1 && $text == *"$request"* ]]
}
# Waits until only the request shows; $1 says when.
wait_for_request() {
  local limit=$((SECONDS + 30))
  until only_request; do
    ((SECONDS < limit)) || fail "no lone request: $1"
    sleep 0.1
  done
}

start_pane 80 25 "export ZONEFIX_DRIVE_C='$work/board'
cd '$work/board' || exit
'$zonefix'" big
wait_for "OK to proceed [Y/n]: " 30 big
screen_colours big >"$work/prompt.before"

tm_on big resize-window -t big -x 60 -y 20
wait_for_request "at the prompt"
tm_on big resize-window -t big -x 80 -y 25
wait_for "OK to proceed [Y/n]: " 30 big
wait_for "╚" 30 big
screen_colours big >"$work/prompt.after"
expect_same_rows "$work/prompt.before" "$work/prompt.after" 25

# Small again: Y still answers, and the work goes on to its end behind the request.
tm_on big resize-window -t big -x 60 -y 20
wait_for_request "before the answer"
keys_on big Y
limit=$((SECONDS + 60))
until cmp -s "$users" "$reference"; do
  ((SECONDS < limit)) || fail "the update did not finish while the terminal was small"
  sleep 0.1
done
only_request || fail "the screen showed through while the terminal was small"

# Large in the closing pause: every row of the closing screen, as the headless run shows it.
tm_on big resize-window -t big -x 80 -y 25
wait_for "Telephone Area Codes Updated" 30 big
wait_for "╚" 30 big
screen_text big >"$work/closing.after"
awk 'BEGIN { RS = "\n\f\n" } index($0, "Telephone Area Codes Updated") { print; exit }' \
  "$work/reference.txt" >"$work/closing.reference"
expect_same_rows "$work/closing.reference" "$work/closing.after" 25

status=$(exit_status big 60)
[[ $status == 0 ]] || fail "exit status $status"
cmp -s "$users" "$reference" || fail "ALLUSERS.DAT is not the one the headless run made"
finish
