#!/usr/bin/env bash
# Under Wine: another program that opens ALLUSERS.DAT while the prompt waits is found after
# Y by an open that shares nothing, and the run is refused as in use, nothing written; the
# note that the host cannot tell who has the file open is gone.
#   in_use.sh WINE_RUN ZONEFIX_EXE HOLD_PROBE_EXE SOURCE_DIR
set -uo pipefail
wine_run=$1
zonefix=$2
hold_probe=$3
source_dir=$4
scratch=$(mktemp -d)
probe=
trap '[[ -n $probe ]] && kill "$probe" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL $*" >&2
  exit 1
}

board=$scratch/c
users=$board/WC30/DATA/ALLUSERS.DAT
cp -R "$source_dir/samples/board/c" "$board"
cp "$users" "$scratch/original"
windows_board="Z:${board//\//\\}"
mkfifo "$scratch/keys" "$scratch/hold"

# zonefix waits at its prompt, its keys from a pipe held open.
exec {keys}<>"$scratch/keys"
(cd "$board/WC30" && ZONEFIX_DRIVE_C="$windows_board" exec "$wine_run" "$zonefix" \
  <"$scratch/keys" >"$scratch/out.raw" 2>"$scratch/err.raw" {keys}>&-) &
run=$!
for _ in $(seq 3000); do grep -qF "OK to proceed" "$scratch/out.raw" 2>/dev/null && break; sleep 0.01; done
grep -qF "OK to proceed" "$scratch/out.raw" || fail "the prompt never showed: $(cat "$scratch/err.raw")"

# Then the board comes online and opens the file.
exec {hold}<>"$scratch/hold"
# Its input is a pipe whose only writer is this script: it lets go when that is closed.
"$wine_run" "$hold_probe" "${windows_board}\\WC30\\DATA\\ALLUSERS.DAT" <"$scratch/hold" \
  >"$scratch/held" 2>&1 {keys}>&- {hold}>&- &
probe=$!
for _ in $(seq 3000); do grep -q held "$scratch/held" && break; sleep 0.01; done
grep -q held "$scratch/held" || fail "the holder never opened the file: $(cat "$scratch/held")"

printf 'Yx' >&"$keys"
status=0
wait "$run" || status=$?
exec {keys}>&-
exec {hold}>&-
wait "$probe"
probe=
tr -d '\r' <"$scratch/out.raw" >"$scratch/out.txt"
tr -d '\r' <"$scratch/err.raw" >"$scratch/err.txt"
[[ $status == 1 ]] || fail "status $status, want 1: $(cat "$scratch/err.txt")"
cmp -s "$users" "$scratch/original" || fail "the user file changed"
grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$scratch/out.txt" || fail "no refusal on the screen"
grep -qxF "zonefix: ALLUSERS.DAT is open in another program; stop the board first, or give --force" \
  "$scratch/err.txt" || fail "standard error: $(cat "$scratch/err.txt")"
grep -qF "cannot tell" "$scratch/err.txt" && fail "the host still says it cannot tell"
[[ -z $(find "$board/WC30/DATA" -name '*.bak*') ]] || fail "a refused run made a backup"
echo "in use under Wine: another program's open refused after Y"
