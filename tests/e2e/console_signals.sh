#!/usr/bin/env bash
# Signals and terminal modes of the whole program, each on a pseudo-terminal of its own:
# every ending signal restores the terminal and gives its own status, a vanished screen
# reader does not end the run, a stalled terminal does not hold up a stop, Ctrl+Z and fg
# keep the terminal right, and timed pauses end on time under a storm of signals.
set -uo pipefail
zonefix=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
board="$source_dir/samples/board/c"
failures=0
for check in ${CHECKS:-signals pipe stall suspend storm}; do
  extra=()
  [[ $check == pipe ]] && extra=("$source_dir/samples/expected/ALLUSERS.DAT")
  timeout 120 python3 "$here/console_pty.py" "$zonefix" "$board" "$work" "$check" "${extra[@]}" ||
    { echo "FAIL: $check" >&2; failures=$((failures + 1)); }
done
((failures == 0)) && echo "all checks passed"
exit $((failures > 0))
