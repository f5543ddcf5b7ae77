#!/usr/bin/env bash
# Host files as the DOS view sees them, on the sample board, headless: closed standard
# descriptors are filled before anything is opened, so the report receives no screen; a link
# to nothing is not there; a stale name differing only in case stops the run and is named on
# standard error after the screens; a pipe in place of ALLUSERS.DAT is refused unread.
source "$(dirname "$0")/harness.bash"
use_sample_board

# Standard output closed, a report asked for.
status=0
(cd "$board/WC30" && printf 'Yx' | env -u NO_COLOR ZONEFIX_DRIVE_C="$board" PATH=/usr/bin:/bin \
  "$zonefix" --report "$scratch/moves.csv" >&- 2>"$scratch/err.txt") || status=$?
[[ $status -eq 0 ]] || fail "stdout closed: exit status $status"
cmp -s "$users" "$expected" || fail "stdout closed: ALLUSERS.DAT differs from the expected file"
[[ $(head -n 1 "$scratch/moves.csv") == $'Record,Name,City,Voice before,Voice after,Data before,Data after,Outcome\r' ]] ||
  fail "stdout closed: report starts with $(head -c 80 "$scratch/moves.csv" | od -c | head -n 2)"
grep -q 'Records' "$scratch/moves.csv" && fail "stdout closed: a screen was written into the report"
[[ $(grep -c $'\r$' "$scratch/moves.csv") -eq 23 ]] ||
  fail "stdout closed: report holds $(wc -l <"$scratch/moves.csv") lines, expected 23"

# A link to nothing in place of ALLUSERS.DAT.
cp "$original" "$users"
rm "$users"
ln -s "$board/NOWHERE" "$users"
run_board 'Y'
[[ $status -eq 1 ]] || fail "dangling ALLUSERS.DAT: exit status $status, expected 1"
grep -q 'UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT' "$scratch/out.txt" ||
  fail "dangling ALLUSERS.DAT: no 'UNABLE TO LOCATE' on the screen"
rm "$users"

# A stale allusers.dat beside ALLUSERS.DAT: nothing is written, the clash is named last.
cp "$original" "$users"
cp "$original" "$board/WC30/DATA/allusers.dat"
run_board 'Y'
[[ $status -eq 1 ]] || fail "case clash: exit status $status, expected 1"
cmp -s "$users" "$original" || fail "case clash: ALLUSERS.DAT was changed"
cmp -s "$board/WC30/DATA/allusers.dat" "$original" || fail "case clash: allusers.dat was changed"
grep -q "$board/WC30/DATA/ALLUSERS.DAT, $board/WC30/DATA/allusers.dat" "$scratch/err.txt" ||
  fail "case clash: standard error does not name both entries: $(cat "$scratch/err.txt")"
rm "$board/WC30/DATA/allusers.dat"

# A pipe in place of ALLUSERS.DAT: refused before anything is read from it.
rm "$users"
mkfifo "$users"
run_board 'Y'
[[ $status -eq 1 ]] || fail "FIFO: exit status $status, expected 1"
grep -q 'ALLUSERS.DAT is not a disk file -- nothing done.' "$scratch/out.txt" ||
  fail "FIFO: no refusal on the screen"
exit 0
