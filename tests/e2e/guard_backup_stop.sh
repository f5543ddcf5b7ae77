#!/usr/bin/env bash
# A stop during the backup ends the run before any record is written, with nothing half-made
# left behind: SIGINT is delivered at set points of the backup by the system-call tracer (as
# the copy starts, at its first, a middle and a late block, and as the copy is flushed), so
# each point is met whatever the machine's speed. And a second stop signal while the run
# ends is taken and does nothing: one orderly end with its summary, 20 runs in a row.
source "$(dirname "$0")/harness.bash"
need strace
trap 'rm -rf "$scratch"' EXIT

# 20 MiB of records: 80 blocks of the copy, and the progress row on the screen.
python3 "$source_dir/bench/make_board.py" "$work/board" --records 20000 --length 1024 >/dev/null
users="$work/board/DATA/ALLUSERS.DAT"
cp "$users" "$work/original"
# A sanitizer build's leak check cannot run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Runs the update on the board with SIGINT delivered as each system call named in the
# arguments (NAME or NAME:when=N) is entered; only those calls are traced. The status in
# $status, the snapshots in $work/out.txt, standard error in $work/err.txt.
stopped_run() {
  local point calls=() injects=()
  for point; do
    calls+=("${point%%:*}")
    injects+=(-e "inject=$point:signal=SIGINT")
  done
  status=0
  (cd "$work/board" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/board" timeout -s KILL 60 \
    strace -f -qq -o /dev/null -e "trace=$(IFS=,; echo "${calls[*]}")" \
    "${injects[@]}" "$zonefix" >"$work/out.txt" 2>"$work/err.txt") || status=$?
}

for point in fallocate copy_file_range:when=1 copy_file_range:when=40 copy_file_range:when=79 fsync:when=1; do
  stopped_run "$point"
  [[ $status == 130 ]] || fail "stop at $point: status $status, want 130: $(cat "$work/err.txt")"
  cmp -s "$users" "$work/original" || fail "stop at $point: a record was written"
  grep -qx 'zonefix: stopped by signal 2 after [0-9]* records read, 0 rewritten' "$work/err.txt" ||
    fail "stop at $point: summary $(cat "$work/err.txt")"
  backups=$(find "$work/board/DATA" -name 'ALLUSERS.DAT.*')
  if [[ $point == fsync* ]]; then
    # The copy was whole when the stop came: it is kept, checked, and named for --undo.
    backup=$(find "$work/board/DATA" -name 'ALLUSERS.DAT.*.bak')
    [[ -n $backup ]] && cmp -s "$backup" "$work/original" || fail "stop at $point: no whole backup kept"
    grep -qxF "zonefix: the file as it was is in $backup" "$work/err.txt" ||
      fail "stop at $point: the backup is not named: $(cat "$work/err.txt")"
  else
    [[ -z $backups ]] || fail "stop at $point: left behind: $backups"
    grep -qxF "zonefix: no backup made: nothing was rewritten" "$work/err.txt" ||
      fail "stop at $point: summary $(cat "$work/err.txt")"
    grep -qF "Backing up ALLUSERS.DAT: stopped -- nothing written" "$work/out.txt" ||
      fail "stop at $point: the last screen does not show the stop"
  fi
  rm -f $backups
done
echo "a stop at each point of the backup: no record written, nothing half-made"

# A second SIGINT while the run ends, as the half-made backup is removed: taken, and the run
# ends once, in order, with its summary.
stopped_run copy_file_range:when=10 unlink:when=1
[[ $status == 130 ]] || fail "second stop: status $status: $(cat "$work/err.txt")"
cmp -s "$users" "$work/original" || fail "second stop: a record was written"
grep -qx 'zonefix: stopped by signal 2 after [0-9]* records read, 0 rewritten' "$work/err.txt" ||
  fail "second stop: summary $(cat "$work/err.txt")"
[[ -z $(find "$work/board/DATA" -name 'ALLUSERS.DAT.*') ]] || fail "second stop: a backup was left behind"

# Two stop signals at once (as `timeout -s INT` sends to the child and its group), and two
# 0.1 s apart: one end in order with its summary, never death by the second.
sample_copy two
mkfifo "$work/keys"
for run in $(seq 20); do
  for gap in 0 0.1; do
    # Standard input is held open and gives no key, so that the prompt waits.
    rm -f "$work/two.out" "$work/two.err"
    exec {hold}<>"$work/keys"
    (cd "$work/two/WC30" && ZONEFIX_DRIVE_C="$work/two" exec "$zonefix" \
      <"$work/keys" >"$work/two.out" 2>"$work/two.err") &
    pid=$!
    for _ in $(seq 1000); do
      grep -qF "OK to proceed" "$work/two.out" 2>/dev/null && break
      sleep 0.01
    done
    grep -qF "OK to proceed" "$work/two.out" || fail "two signals: the prompt never showed"
    kill -INT "$pid"
    sleep "$gap"
    kill -INT "$pid" 2>/dev/null
    status=0
    wait "$pid" || status=$?
    exec {hold}>&-
    [[ $status == 130 ]] || fail "two signals $gap s apart, run $run: status $status: $(cat "$work/two.err")"
    # After the line naming the user file, the summary alone.
    [[ $(tail -n +2 "$work/two.err") == "zonefix: stopped by signal 2 after 0 records read, 0 rewritten" ]] ||
      fail "two signals $gap s apart, run $run: standard error '$(cat "$work/two.err")'"
  done
done
echo "two stop signals: one orderly end with its summary, 20 runs of each"
finish
