# Shared steps of the headless end-to-end checks: a scratch copy of the sample board and a
# run of zonefix on it through pipes. Sourced by tests/e2e/headless_*.sh (args: zonefix, build dir).

set -euo pipefail

zonefix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

board="$scratch/c"
users="$board/WC30/DATA/ALLUSERS.DAT"
original="$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"
cp -R "$source_dir/samples/board/c" "$board"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs zonefix in the board directory with `$1` as its standard input; the screens go to
# $scratch/out.txt and the exit status to $status.
run_board() {
  status=0
  (cd "$board/WC30" && printf '%b' "$1" |
    env -u NO_COLOR ZONEFIX_DRIVE_C="$board" PATH=/usr/bin:/bin "$zonefix" >"$scratch/out.txt" 2>"$scratch/err.txt") ||
    status=$?
}

# The snapshot (screens are separated by a line holding only a form feed) that contains `$1`.
snapshot_with() {
  awk -v want="$1" 'BEGIN { RS = "\n\f\n" } index($0, want) { print; exit }' "$scratch/out.txt"
}
