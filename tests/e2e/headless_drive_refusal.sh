#!/usr/bin/env bash
# Drive C given through a link still holds the board's directory; a run started outside
# every mapped drive is refused before the screen is touched, and no board changes.
source "$(dirname "$0")/harness.bash"
use_sample_board

# Runs zonefix in directory `$1` with drive C at `$2`, keys `$3` and any further arguments.
run_in() {
  local directory=$1 drive=$2 keys=$3
  shift 3
  status=0
  (cd "$directory" && printf '%b' "$keys" |
    env -u NO_COLOR ZONEFIX_DRIVE_C="$drive" PATH=/usr/bin:/bin "$zonefix" "$@" \
      >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
}

ln -s "$board" "$scratch/link"
run_in "$board/WC30" "$scratch/link" 'Yx'
[[ $status -eq 0 ]] || fail "linked drive root: exit status $status, expected 0"
cmp -s "$users" "$expected" || fail "linked drive root: ALLUSERS.DAT not updated"

# Board B is a copy of the sample; drive C is board A, which also keeps a configuration at
# its root, where a run that fell back to C:\ would find it and update board A.
cp "$original" "$users"
cp "$board/WC30/RODEDEZU.DAT" "$board/RODEDEZU.DAT"
cp -R "$source_dir/samples/board/c" "$scratch/b"
run_in "$scratch/b/WC30" "$board" 'Yx' --report "$scratch/report.csv"
[[ $status -eq 1 ]] || fail "outside every drive: exit status $status, expected 1"
[[ ! -s $scratch/out.txt ]] || fail "outside every drive: the screen was drawn"
working=$(cd "$scratch/b/WC30" && pwd -P)
grep -qF "zonefix: the working directory $working is not on any mapped drive" "$scratch/err.txt" ||
  fail "outside every drive: no refusal on standard error: $(cat "$scratch/err.txt")"
cmp -s "$users" "$original" || fail "outside every drive: board A's ALLUSERS.DAT changed"
cmp -s "$scratch/b/WC30/DATA/ALLUSERS.DAT" "$original" ||
  fail "outside every drive: board B's ALLUSERS.DAT changed"
[[ ! -e $scratch/report.csv ]] || fail "outside every drive: a report file was made"
grep -qxF "zonefix: drive C: is $board, from ZONEFIX_DRIVE_C" "$scratch/err.txt" ||
  fail "outside every drive: drive C's mapping not named: $(cat "$scratch/err.txt")"

# A mapped directory that does not exist is named as such.
status=0
(cd "$scratch/b/WC30" && env -u NO_COLOR ZONEFIX_DRIVE_C="$board" ZONEFIX_DRIVE_D="$scratch/gone" \
  PATH=/usr/bin:/bin "$zonefix" >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
[[ $status -eq 1 ]] || fail "missing drive D: exit status $status, expected 1"
grep -qxF "zonefix: drive D: is $scratch/gone, from ZONEFIX_DRIVE_D; that directory does not exist" \
  "$scratch/err.txt" || fail "missing drive D: not named: $(cat "$scratch/err.txt")"

# The board reached through a link below drive C's directory (c/WC30 -> ../WC30real), started
# with cd c/WC30, whose PWD keeps the way in: drive C shows it as C:\WC30, as the emulator does.
rm "$board/RODEDEZU.DAT"
mv "$board/WC30" "$scratch/WC30real"
ln -s ../WC30real "$board/WC30"
run_in "$board/WC30" "$board" 'Yx'
[[ $status -eq 0 ]] || fail "linked board: exit status $status, expected 0: $(cat "$scratch/err.txt")"
cmp -s "$scratch/WC30real/DATA/ALLUSERS.DAT" "$expected" || fail "linked board: ALLUSERS.DAT not updated"
echo "headless drive refusal: ok"
