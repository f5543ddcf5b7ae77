#!/usr/bin/env bash
# The screen driver with standard output not a terminal: plain text snapshots of the screen,
# keys one byte each from standard input, and a pause that runs its time at end of input.
set -u
DRIVER="$2/tests/zonefix_screen_driver"
[[ -x "$DRIVER" ]] || { echo "screen driver not built: $DRIVER"; exit 1; }
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
fail() {
  echo "FAIL: $*"
  cat -v "$OUT" | head -60
  exit 1
}

# Keys from a pipe: the unacceptable "x" is skipped, "y" answers.
printf 'xy' | TERM=xterm "$DRIVER" >"$OUT" || fail "exit status $?"
grep -q $'\e' "$OUT" && fail "escape bytes in plain output"
[[ $(grep -c $'^\f$' "$OUT") == 1 ]] || fail "not two snapshots: the prompt and the answer"
[[ $(wc -l <"$OUT") == 51 ]] || fail "snapshots are not 25 lines each"
grep -q ' $' "$OUT" && fail "trailing blanks were kept"
grep -q "OK to proceed \[Y/n\]: Y *║$" "$OUT" || fail "answer not echoed"
grep -q "Control bytes: ☺←\[31mred•" "$OUT" || fail "control bytes not shown as glyphs"
grep -q "^╔═*╗$" "$OUT" || fail "no top edge"

# End of input at the prompt; the pause still lasts its second without using the processor.
start=$(date +%s%N)
TERM=xterm "$DRIVER" </dev/null >"$OUT" || fail "exit status $?"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
grep -q "Answer: end of input" "$OUT" || fail "end of input not seen"
((elapsed_ms >= 900 && elapsed_ms < 5000)) || fail "pause took $elapsed_ms ms"
echo "ok"
