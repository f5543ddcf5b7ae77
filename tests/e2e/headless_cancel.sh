#!/usr/bin/env bash
# Every way of saying no leaves the board as it was, with exit status 1.
source "$(dirname "$0")/headless_common.bash"

for keys in 'nx' 'Nx' '\033x' ''; do
  run_board "$keys"
  [[ $status -eq 1 ]] || fail "keys '$keys': exit status $status, expected 1"
  cmp -s "$users" "$original" || fail "keys '$keys': ALLUSERS.DAT changed"
  grep -q "CANCELLED AT OPERATOR'S REQUEST" "$scratch/out.txt" || fail "keys '$keys': no cancel notice"
done

# A board without its user file: the path is named and nothing is asked.
rm "$users"
run_board 'Y'
[[ $status -eq 1 ]] || fail "missing ALLUSERS.DAT: exit status $status"
grep -q 'UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT' "$scratch/out.txt" || fail "no missing-file notice"
echo "headless cancel: ok"
