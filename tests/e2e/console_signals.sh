#!/usr/bin/env bash
# Signals and terminal modes of the whole program, each on a pseudo-terminal of its own:
# every ending signal restores the terminal and gives its own status, a vanished screen
# reader does not end the run, a stalled terminal does not hold up a stop, Ctrl+Z and fg
# keep the terminal right, and timed pauses end on time under a storm of signals.
source "$(dirname "$0")/harness.bash"
need python3

board="$source_dir/samples/board/c"
for check in ${CHECKS:-signals pipe stall suspend storm}; do
  extra=()
  [[ $check == pipe ]] && extra=("$source_dir/samples/expected/ALLUSERS.DAT")
  timeout 120 python3 "$here/console_pty.py" "$zonefix" "$board" "$work" "$check" "${extra[@]}" ||
    fail "$check"
done
finish
