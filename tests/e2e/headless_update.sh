#!/usr/bin/env bash
# The whole update headless: "Y" at the prompt, "x" to cut the closing pause short; and a
# cancel, whose notice is in the snapshots and which leaves the board as it was.
source "$(dirname "$0")/harness.bash"
use_sample_board

run_board 'Yx'
[[ $status -eq 0 ]] || fail "exit status $status, expected 0"
cmp -s "$users" "$expected" || fail "ALLUSERS.DAT differs from samples/expected/ALLUSERS.DAT"
grep -q 'OK to proceed \[Y/n\]:' "$scratch/out.txt" || fail "no prompt snapshot"
closing=$(snapshot_with "Telephone Area Codes Updated")
[[ -n $closing ]] || fail "no snapshot at the closing pause"
grep -q 'Records  Read: 37' <<<"$closing" || fail "closing snapshot lacks 'Records  Read: 37'"
grep -q 'Records Fixed: 21' <<<"$closing" || fail "closing snapshot lacks 'Records Fixed: 21'"
grep -q $'\e' "$scratch/out.txt" && fail "escape sequences in headless output"

# Running again changes nothing: every number that moves has moved.
run_board 'Yx'
[[ $status -eq 0 ]] || fail "second run: exit status $status"
cmp -s "$users" "$expected" || fail "second run changed ALLUSERS.DAT"
grep -q 'Records Fixed: 0' <<<"$(snapshot_with "Telephone Area Codes Updated")" ||
  fail "second run fixed records"
# "n" through the pipe cancels (every key that cancels is tried in tty_keys.sh).
cp "$original" "$users"
run_board 'nx'
[[ $status -eq 1 ]] || fail "cancel: exit status $status, expected 1"
cmp -s "$users" "$original" || fail "cancel: ALLUSERS.DAT changed"
grep -q "CANCELLED AT OPERATOR'S REQUEST" "$scratch/out.txt" || fail "cancel: no cancel notice"
echo "headless update: ok"
