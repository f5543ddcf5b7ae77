#!/usr/bin/env bash
# Ways out of the screen driver in a real terminal: Ctrl+C and SIGTERM end it in order, a
# fatal signal still gives the terminal back, and a terminal smaller than 80 x 24 is refused.
set -u
source "$(dirname "$0")/terminal_common.bash"

# 1. Ctrl+C while the prompt waits: status 128 + SIGINT, terminal restored.
start_pane 80 25 "TERM=screen $DRIVER"
wait_for_text "OK to proceed [Y/n]:"
keys C-c
expect_end_with 130
expect_terminal_restored
[[ $(screen_row 13) == *"OK to proceed [Y/n]:"* ]] || fail "the last screen did not stay"

# 2. SIGTERM during the pause after the answer.
start_pane 80 25 "TERM=screen $DRIVER"
wait_for_text "OK to proceed [Y/n]:"
keys y
wait_for_text "Answer: Y"
kill -TERM "$(command_pid)"
expect_end_with 143
expect_terminal_restored

# 3. A fatal signal (SIGQUIT) at the prompt: the process dies by it, the terminal rescued.
start_pane 80 25 "TERM=screen $DRIVER"
wait_for_text "OK to proceed [Y/n]:"
kill -QUIT "$(command_pid)"
expect_end_with 131
expect_terminal_restored

# 4. A terminal too small for the screen.
start_pane 70 20 "TERM=screen $DRIVER 2> $WORK/stderr"
expect_end_with 1
grep -q "70 columns by 20 rows" "$WORK/stderr" || fail "message: $(cat "$WORK/stderr")"
grep -q '═' <<<"$(screen_text)" && fail "drew on a terminal that is too small"
expect_terminal_restored
echo "ok"
