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
# answering Y through a pipe that stays open until `finish_run`; its pid is in $pid.
mkfifo "$work/keys"
# The screens it prints go to $work/$1.out.
start() {
  (cd "$work/$1" && exec env --default-signal ZONEFIX_DRIVE_C="$work/$1" "$zonefix" \
    <"$work/keys" >"$work/$1.out") &
  pid=$!
  exec 3>"$work/keys"
  printf Y >&3
  # The file may be opened for comparing only once the run has passed its in-use check.
  local polls
  for ((polls = 0; polls < 1000; ++polls)); do
    grep -qF "OK to proceed" "$work/$1.out" 2>/dev/null && break
    sleep 0.005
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
# The bytes up to the end of the first record the clean run rewrites.
first_byte=$(cmp "$work/original/$users" "$work/clean/$users" | awk '{print $5}' | tr -d ,)
first_changed=$((((first_byte - 1) / 1024 + 1) * 1024))

# Waits until the run on board $1 has rewritten its first moved record (10 s at most).
await_first_rewrite() {
  local polls
  for ((polls = 0; polls < 5000; ++polls)); do
    cmp -s -n "$first_changed" "$work/original/$users" "$work/$1/$users" || return 0
    sleep 0.002
  done
  return 1
}

# Signals the run on board $1 with $2 once its first record is rewritten, until a signal
# lands before the last; then checks the exit status $3, that every record is whole, and
# for a signal the program handles, that it ended in order: the last screen it printed
# shows as many records fixed as the file holds.
interrupt_mid_loop() {
  local board=$1 signal=$2 want=$3 attempt rewritten other
  for attempt in 1 2 3 4 5; do
    fresh "$board"
    start "$board"
    await_first_rewrite "$board" || fail "$signal: no record rewritten within 10 s"
    kill "-$signal" "$pid"
    finish_run
    read -r rewritten other < <(split "$board")
    ((other == 0)) || fail "$signal: $other records half-written or wrongly written"
    if ((rewritten > 0 && rewritten < total)); then
      [[ $status == "$want" ]] || fail "$signal: status $status, want $want"
      if [[ $signal != KILL ]]; then
        # The screens are separated by form feeds; the last one is printed at the end.
        awk 'BEGIN { RS = "\f" } END { printf "%s", $0 }' "$work/$board.out" |
          grep -Eq "Records Fixed: $rewritten( |$)" ||
          fail "$signal: no closing screen showing $rewritten records fixed"
      fi
      echo "$signal on attempt $attempt: $rewritten of $total records rewritten, status $status"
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

finish
