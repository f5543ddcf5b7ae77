#!/usr/bin/env bash
# zonefix.exe under Wine on the sample board, headless (standard input and output pipes): the
# update gives the same bytes as on Linux, a second run fixes nothing, a cancel and the
# refusals leave the board alone, each with its exit status. Drives are given as Windows
# paths (Wine's Z: is the root of the build machine).
set -uo pipefail
wine_run=$1
zonefix=$2
source_dir=$3
expected=$source_dir/samples/expected/ALLUSERS.DAT
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

board=$scratch/c
users=$board/WC30/DATA/ALLUSERS.DAT
cp -R "$source_dir/samples/board/c" "$board"
original=$scratch/original.dat
cp "$users" "$original"
windows_board="Z:${board//\//\\}"

# run KEYS [ARGUMENT...]: zonefix.exe in the board's directory with KEYS on standard input;
# sets `status`, leaves out.txt and err.txt (carriage returns taken out).
run() {
  local keys=$1
  shift
  status=0
  (cd "$board/WC30" && printf '%s' "$keys" |
    ZONEFIX_DRIVE_C="$windows_board" "$wine_run" "$zonefix" "$@" \
      >"$scratch/out.raw" 2>"$scratch/err.raw") || status=$?
  tr -d '\r' <"$scratch/out.raw" >"$scratch/out.txt"
  tr -d '\r' <"$scratch/err.raw" >"$scratch/err.txt"
}

run 'Yx'
[[ $status -eq 0 ]] || fail "update: exit status $status, expected 0: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "update: ALLUSERS.DAT differs from samples/expected/ALLUSERS.DAT"
grep -q 'OK to proceed \[Y/n\]:' "$scratch/out.txt" || fail "update: no prompt snapshot"
grep -q 'Records Fixed: 21' "$scratch/out.txt" || fail "update: no 'Records Fixed: 21'"
grep -q $'\e' "$scratch/out.raw" && fail "update: escape sequences in headless output"

run 'Yx'
[[ $status -eq 0 ]] || fail "second run: exit status $status"
cmp -s "$users" "$expected" || fail "second run changed ALLUSERS.DAT"
grep -q 'Records Fixed: 0' "$scratch/out.txt" || fail "second run fixed records"

cp "$original" "$users"
run 'nx'
[[ $status -eq 1 ]] || fail "cancel: exit status $status, expected 1"
cmp -s "$users" "$original" || fail "cancel: ALLUSERS.DAT changed"
grep -q "CANCELLED AT OPERATOR'S REQUEST" "$scratch/out.txt" || fail "cancel: no cancel notice"

# Drive letters compare without case, a drive given in lower case and with "/" included.
saved=$windows_board
windows_board="z:$board"
run 'Yx' --dry-run
windows_board=$saved
[[ $status -eq 0 ]] || fail "dry run: exit status $status"
grep -q 'Dry run -- no records were written' "$scratch/out.txt" || fail "dry run: no notice"
cmp -s "$users" "$original" || fail "dry run: ALLUSERS.DAT changed"

# Refusals: a wrong option (2), a working directory on no mapped drive (1), both before
# anything is drawn.
run '' --no-such-option
[[ $status -eq 2 ]] || fail "wrong option: exit status $status, expected 2"
[[ ! -s $scratch/out.txt ]] || fail "wrong option: printed on standard output"
grep -q 'usage: zonefix' "$scratch/err.txt" || fail "wrong option: no usage line"
status=0
(cd "$scratch" && printf 'Yx' | ZONEFIX_DRIVE_C="$windows_board\\WC30\\DATA" "$wine_run" "$zonefix" \
  >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
[[ $status -eq 1 ]] || fail "off the drives: exit status $status, expected 1"
[[ ! -s $scratch/out.txt ]] || fail "off the drives: the screen was drawn"
grep -q 'is not on any mapped drive' "$scratch/err.txt" || fail "off the drives: $(cat "$scratch/err.txt")"
cmp -s "$users" "$original" || fail "refusals: ALLUSERS.DAT changed"

# With no drive variable, the emulator's config in the board's folder maps drive C, its
# relative path in the Windows form counted from the config's folder; named before the screen.
printf '[autoexec]\r\nmount c ..\\..\\c\r\n' >"$board/WC30/dosbox.conf"
status=0
(cd "$board/WC30" && printf 'Yx' | env -u ZONEFIX_DRIVE_C "$wine_run" "$zonefix" \
  >"$scratch/out.raw" 2>"$scratch/err.raw") || status=$?
tr -d '\r' <"$scratch/err.raw" >"$scratch/err.txt"
[[ $status -eq 0 ]] || fail "own config: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "own config: ALLUSERS.DAT not updated"
grep -qxF "zonefix: drives from $windows_board\\WC30\\dosbox.conf: C: = $windows_board (line 2)" \
  "$scratch/err.txt" || fail "own config: $(cat "$scratch/err.txt")"
rm "$board/WC30/dosbox.conf"
cp "$original" "$users"

run '' --version
[[ $status -eq 0 && $(cat "$scratch/out.txt") == "zonefix "[0-9]* ]] || fail "--version: $status $(cat "$scratch/out.txt")"

((failures == 0)) || exit 1
echo "headless board under Wine: ok"
