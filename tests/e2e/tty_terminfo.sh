#!/usr/bin/env bash
# The terminal's abilities from terminfo, on pseudo-terminals: under TERM=vt100 no sequence its
# entry lacks, under LC_ALL=C no byte above 127, and without cursor addressing the plain
# snapshots (tests/e2e/tty_terminfo.py).
source "$(dirname "$0")/harness.bash"
need python3 infocmp tic

timeout 120 python3 "$here/tty_terminfo.py" "$zonefix" "$source_dir/samples/board/c" "$work" \
  "$source_dir/samples/expected/ALLUSERS.DAT" || fail "terminfo checks"
finish
