#!/usr/bin/env bash
# A terminal resized during a run: made 60x20 at the prompt it shows only the request to
# enlarge it, and back at 80x25 the whole prompt screen again, cell by cell; made small again,
# the prompt still takes Y, the update runs to its end while only the request shows, and at
# 80x25 in the closing pause the whole closing screen is drawn. ALLUSERS.DAT ends byte for
# byte as a headless run leaves it.
set -uo pipefail
source "$(dirname "$0")/pane_common.bash"
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

request="zonefix: please enlarge the terminal to 80x24 or more"
# A board of 30,000 records of 1,024 bytes, and the result of a headless run on a copy.
python3 "$source_dir/bench/make_board.py" "$work/board" --records 30000 --length 1024 >/dev/null
cp -R "$work/board" "$work/reference"
(cd "$work/reference" && printf 'Y' | env -u NO_COLOR ZONEFIX_DRIVE_C="$work/reference" "$zonefix" \
  >"$work/reference.txt" 2>/dev/null) || fail "headless reference run failed"
users="$work/board/DATA/ALLUSERS.DAT"
reference="$work/reference/DATA/ALLUSERS.DAT"
cmp -s "$users" "$reference" && fail "the reference run changed nothing"

# True when the pane of session big shows the request and nothing of the screen.
only_request() {
  local text
  text=$(pane_text big)
  [[ $(grep -c . <<<"$text") -eq 1 && $text == *"$request"* ]]
}
# Waits until only the request shows.
wait_for_request() {
  local limit=$((SECONDS + 30))
  until only_request; do
    ((SECONDS < limit)) || { fail "no lone request: $1"; pane_text big >&2; return 1; }
    sleep 0.1
  done
}

start_pane big 80 25 "$work/board" "$work/board"
wait_for big "OK to proceed [Y/n]: " || finish
pane_text big -e >"$work/prompt.before"

tm resize-window -t big -x 60 -y 20
wait_for_request "at the prompt" || finish
tm resize-window -t big -x 80 -y 25
wait_for big "OK to proceed [Y/n]: " || finish
wait_for big "╚" || finish
pane_text big -e >"$work/prompt.after"
expect_same_rows "$work/prompt.before" "$work/prompt.after" 25

# Small again: Y still answers, and the work goes on to its end behind the request.
tm resize-window -t big -x 60 -y 20
wait_for_request "before the answer" || finish
tm send-keys -t big Y
limit=$((SECONDS + 60))
until cmp -s "$users" "$reference"; do
  ((SECONDS < limit)) || { fail "the update did not finish while the terminal was small"; break; }
  sleep 0.1
done
only_request || fail "the screen showed through while the terminal was small"

# Large in the closing pause: every row of the closing screen, as the headless run shows it.
tm resize-window -t big -x 80 -y 25
wait_for big "Telephone Area Codes Updated" || finish
wait_for big "╚" || finish
pane_text big >"$work/closing.after"
awk 'BEGIN { RS = "\n\f\n" } index($0, "Telephone Area Codes Updated") { print; exit }' \
  "$work/reference.txt" >"$work/closing.reference"
expect_same_rows "$work/closing.reference" "$work/closing.after" 25

[[ $(exit_status big) == 0 ]] || fail "exit status $(exit_status big)"
cmp -s "$users" "$reference" || fail "ALLUSERS.DAT is not the one the headless run made"
finish
