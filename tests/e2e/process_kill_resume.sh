#!/usr/bin/env bash
# SIGKILL in the middle of a large user file, then a second run to the end: the file equals
# what one clean run makes, because each record is written whole and a moved number does not
# move again. Also SIGINT and SIGTERM in the middle: exit 128 + signal, every record whole.
set -uo pipefail
zonefix=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

python3 "$source_dir/bench/make_board.py" "$work/original" --records 65534 --length 1024
users=DATA/ALLUSERS.DAT

# Copies the original board to $work/$1.
fresh() { rm -rf "${work:?}/$1" && cp -r "$work/original" "$work/$1"; }
# Runs zonefix on board $1 to its end, answering Y and ending the closing pause with x.
run_to_end() { (cd "$work/$1" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/$1" "$zonefix" >/dev/null); }
# Starts zonefix on board $1 in the background with the default action for every signal,
# answering Y through a pipe that stays open until `finish_run`; its pid is in $pid.
mkfifo "$work/keys"
start() {
  (cd "$work/$1" && exec env --default-signal ZONEFIX_DRIVE_C="$work/$1" "$zonefix" \
    <"$work/keys" >/dev/null) &
  pid=$!
  exec 3>"$work/keys"
  printf Y >&3
}
# Waits for the run started last; its exit status is in $status.
finish_run() {
  exec 3>&-
  { wait "$pid"; } 2>/dev/null
  status=$?
}
# "REWRITTEN OTHER" for board $1 against the original and the clean result.
split() { python3 "$here/tty_tool.py" split "$work/original/$users" "$work/$1/$users" "$work/clean/$users" 1024; }

fresh clean
run_to_end clean || fail "clean run failed"
total=$(python3 "$here/tty_tool.py" changed "$work/original/$users" "$work/clean/$users" 1024)
((total > 30000)) || fail "clean run rewrote only $total records"

# Signals the run on board $1 with $2 after growing delays until it lands mid-loop; then
# checks the exit status $3 and that every record is whole.
interrupt_mid_loop() {
  local board=$1 signal=$2 want=$3 delay rewritten other
  for delay in 0.02 0.04 0.07 0.1 0.15 0.2 0.3 0.5; do
    fresh "$board"
    start "$board"
    sleep "$delay"
    kill "-$signal" "$pid"
    finish_run
    read -r rewritten other < <(split "$board")
    ((other == 0)) || fail "$signal: $other records half-written or wrongly written"
    if ((rewritten > 0 && rewritten < total)); then
      [[ $status == "$want" ]] || fail "$signal: status $status, want $want"
      echo "$signal after ${delay}s: $rewritten of $total records rewritten, status $status"
      return 0
    fi
  done
  fail "$signal never landed in the middle of the record loop"
  return 1
}

if interrupt_mid_loop killed KILL 137; then
  run_to_end killed || fail "the run after SIGKILL failed"
  cmp -s "$work/killed/$users" "$work/clean/$users" ||
    fail "after SIGKILL and a second run the file differs from one clean run"
fi
interrupt_mid_loop interrupted INT 130
interrupt_mid_loop terminated TERM 143

((failures == 0)) && echo "all checks passed"
exit $((failures > 0))
