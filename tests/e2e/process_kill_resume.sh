#!/usr/bin/env bash
# SIGKILL in the middle of a large user file, then a second run to the end: the file equals
# what one clean run makes, because each record is written whole and a moved number does not
# move again. Also SIGINT and SIGTERM in the middle: an orderly end that prints the last
# screen with the count of records rewritten, exit 128 + signal, every record whole.
source "$(dirname "$0")/harness.bash"
need python3

python3 "$source_dir/bench/make_board.py" "$work/original" --records 20000 --length 1024
users=DATA/ALLUSERS.DAT

# Copies the original board to $work/$1.
fresh() { rm -rf "${work:?}/$1" && cp -r "$work/original" "$work/$1"; }
# Runs zonefix on board $1 to its end, answering Y and ending the closing pause with x.
run_to_end() { (cd "$work/$1" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/$1" "$zonefix" >/dev/null); }
# Starts zonefix on board $1 in the background with the default action for every signal,
# answering Y through a pipe that stays open until `finish_run`; its pid is in $pid. Its record
# loop holds before record $hold until a signal comes, so that the signal lands mid-loop
# however fast or slow the machine.
mkfifo "$work/keys"
# The screens it prints go to $work/$1.out.
start() {
  (cd "$work/$1" && exec env --default-signal ZONEFIX_DRIVE_C="$work/$1" \
    ZONEFIX_HOLD_AT_RECORD="$hold" "$zonefix" <"$work/keys" >"$work/$1.out") &
  pid=$!
  exec 3>"$work/keys"
  printf Y >&3
  # The file may be opened for comparing only once the run has passed its in-use check (a
  # bound on a hang: 120 s).
  local limit=$((SECONDS + 120))
  until grep -qF "OK to proceed" "$work/$1.out" 2>/dev/null; do
    ((SECONDS < limit)) || fail "no prompt on board $1"
    sleep 0.01
  done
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
((total > 5000)) || fail "clean run rewrote only $total records"
# The run is held before record 10000: it has then rewritten the moved records before it.
hold=10000
held_bytes=$((hold * 1024))
cmp -s -n "$held_bytes" "$work/original/$users" "$work/clean/$users" &&
  fail "no record before $hold moves"
cmp -s -i "$held_bytes" "$work/original/$users" "$work/clean/$users" &&
  fail "no record after $hold moves"

# Waits until the run on board $1 has done every record before the hold, as the clean run
# did them (a bound on a hang: 120 s).
await_hold() {
  local limit=$((SECONDS + 120))
  until cmp -s -n "$held_bytes" "$work/clean/$users" "$work/$1/$users"; do
    ((SECONDS < limit)) || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.02
  done
}

# Signals the run on board $1 with $2 while its loop is held mid-file; then checks the exit
# status $3, that every record is whole and the records before the hold are rewritten and no
# other, and for a signal the program handles, that it ended in order: the last screen it
# printed shows as many records fixed as the file holds.
interrupt_mid_loop() {
  local board=$1 signal=$2 want=$3 rewritten other
  fresh "$board"
  start "$board"
  await_hold "$board" || fail "$signal: the records before $hold were not done"
  kill "-$signal" "$pid"
  finish_run
  read -r rewritten other < <(split "$board")
  ((other == 0)) || fail "$signal: $other records half-written or wrongly written"
  ((rewritten > 0 && rewritten < total)) ||
    fail "$signal: $rewritten of $total records rewritten, not the middle of the loop"
  cmp -s -i "$held_bytes" "$work/$board/$users" "$work/original/$users" ||
    fail "$signal: records from $hold on were rewritten during the hold"
  [[ $status == "$want" ]] || fail "$signal: status $status, want $want"
  if [[ $signal != KILL ]]; then
    # The screens are separated by form feeds; the last one is printed at the end.
    awk 'BEGIN { RS = "\f" } END { printf "%s", $0 }' "$work/$board.out" |
      grep -Eq "Records Fixed: $rewritten( |$)" ||
      fail "$signal: no closing screen showing $rewritten records fixed"
  fi
  echo "$signal: $rewritten of $total records rewritten, status $status"
}

if interrupt_mid_loop killed KILL 137; then
  run_to_end killed || fail "the run after SIGKILL failed"
  cmp -s "$work/killed/$users" "$work/clean/$users" ||
    fail "after SIGKILL and a second run the file differs from one clean run"
fi
interrupt_mid_loop interrupted INT 130
interrupt_mid_loop terminated TERM 143

finish
