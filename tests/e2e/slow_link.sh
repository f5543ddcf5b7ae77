#!/usr/bin/env bash
# A terminal that takes no output after Y (a link that has stopped moving) does not hold up
# the work: the records are all written while it takes nothing, and the run ends as usual
# once it takes output again.
source "$(dirname "$0")/harness.bash"
need python3

timeout 200 python3 "$here/console_pty.py" "$zonefix" "$source_dir/samples/board/c" "$work" \
  slowlink "$source_dir/samples/expected/ALLUSERS.DAT" 3 || fail "slowlink"
finish
