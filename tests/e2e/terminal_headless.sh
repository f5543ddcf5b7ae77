#!/usr/bin/env bash
# The screen driver with standard output not a terminal: plain text snapshots of the screen,
# keys one byte each from standard input, and a pause that runs its time at end of input.
source "$(dirname "$0")/harness.bash"
DRIVER="$build/tests/zonefix_screen_driver"
[[ -x "$DRIVER" ]] || fail "screen driver not built: $DRIVER"
OUT="$scratch/out.txt"
# Fails with the head of the output shown.
fail_showing() {
  cat -v "$OUT" | head -60 >&2
  fail "$@"
}

# Keys from a pipe: the unacceptable "x" is skipped, "y" answers.
printf 'xy' | TERM=xterm "$DRIVER" >"$OUT" || fail_showing "exit status $?"
grep -q $'\e' "$OUT" && fail_showing "escape bytes in plain output"
[[ $(grep -c $'^\f$' "$OUT") == 1 ]] || fail_showing "not two snapshots: the prompt and the answer"
[[ $(wc -l <"$OUT") == 51 ]] || fail_showing "snapshots are not 25 lines each"
grep -q ' $' "$OUT" && fail_showing "trailing blanks were kept"
grep -q "OK to proceed \[Y/n\]: Y *║$" "$OUT" || fail_showing "answer not echoed"
grep -q "Control bytes: ☺←\[31mred•" "$OUT" || fail_showing "control bytes not shown as glyphs"
grep -q "^╔═*╗$" "$OUT" || fail_showing "no top edge"

# End of input at the prompt; the pause still lasts its second without using the processor.
start=$(date +%s%N)
TERM=xterm "$DRIVER" </dev/null >"$OUT" || fail_showing "exit status $?"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
grep -q "Answer: end of input" "$OUT" || fail_showing "end of input not seen"
((elapsed_ms >= 900 && elapsed_ms < 5000)) || fail_showing "pause took $elapsed_ms ms"
finish
