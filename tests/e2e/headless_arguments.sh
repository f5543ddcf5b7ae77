#!/usr/bin/env bash
# --version and --help answer at once; any other argument is refused. None touches the board.
source "$(dirname "$0")/harness.bash"
use_sample_board

cd "$board/WC30"
version=$(ZONEFIX_DRIVE_C="$board" "$zonefix" --version </dev/null)
[[ $version == "zonefix "[0-9]* ]] || fail "--version printed '$version'"
ZONEFIX_DRIVE_C="$board" "$zonefix" --help </dev/null | grep -q '^usage: zonefix' || fail "--help"

status=0
ZONEFIX_DRIVE_C="$board" "$zonefix" --frobnicate </dev/null >"$scratch/out.txt" 2>"$scratch/err.txt" ||
  status=$?
[[ $status -eq 2 ]] || fail "unknown argument: exit status $status, expected 2"
[[ ! -s $scratch/out.txt ]] || fail "unknown argument printed on standard output"
grep -q 'usage: zonefix' "$scratch/err.txt" || fail "unknown argument: no usage on standard error"
cmp -s "$users" "$original" || fail "ALLUSERS.DAT changed"
echo "headless arguments: ok"
