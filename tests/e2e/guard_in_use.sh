#!/usr/bin/env bash
# Real processes holding the user file: one that has it open, one that holds a lock on it,
# --force past an open, and two zonefix runs on one file, both at the prompt together and one
# started while the other works. A refused run leaves the file byte for byte as it was.
source "$(dirname "$0")/harness.bash"
need python3
[[ -d /proc/self/fd ]] || skip "no /proc: the host cannot tell who holds a file"

holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; end_pane; rm -rf "$scratch"' EXIT

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"

# Starts a python3 process that opens $1 (mode $2: "rb" to read, "lock" to open for writing
# and lock it) and sleeps; its pid is in $holder once it holds the file.
hold() {
  rm -f "$work/held"
  python3 - "$1" "$2" "$work/held" <<'PY' &
import fcntl, sys, time
path, mode, ready = sys.argv[1:]
f = open(path, "rb" if mode == "rb" else "r+b")
if mode == "lock":
    fcntl.lockf(f, fcntl.LOCK_EX)
open(ready, "w").close()
time.sleep(60)
PY
  holder=$!
  for _ in $(seq 500); do [[ -e $work/held ]] && return 0; sleep 0.01; done
  fail "the holder never got hold of $1"
}
release() { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; holder=; }

# A process that has the file open: refused, and named with its pid.
sample_copy open
hold "$work/open/WC30/DATA/ALLUSERS.DAT" rb
run_copy open
[[ $status == 1 ]] || fail "open: status $status, want 1"
cmp -s "$work/open/WC30/DATA/ALLUSERS.DAT" "$original" || fail "open: the user file changed"
grep -qxF "zonefix: ALLUSERS.DAT is open in python3 (pid $holder); stop the board first, or give --force" \
  "$work/open.err" || fail "open: stderr does not name the holder: $(cat "$work/open.err")"
grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$work/open.out" || fail "open: no refusal on the screen"
ls "$work/open/WC30/DATA" | grep -q '\.bak$' && fail "open: a refused run made a backup"

# --force goes on past it, after naming it the same way.
run_copy open --force
[[ $status == 0 ]] || fail "--force: status $status, want 0"
cmp -s "$work/open/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "--force: the file is not updated"
grep -qF "is open in python3 (pid $holder); going on as --force asks" "$work/open.err" ||
  fail "--force: stderr: $(cat "$work/open.err")"
release

# A process that holds a lock: refused, also with --force.
sample_copy lock
hold "$work/lock/WC30/DATA/ALLUSERS.DAT" lock
for force in "" --force; do
  run_copy lock $force
  [[ $status == 1 ]] || fail "lock $force: status $status, want 1"
  cmp -s "$work/lock/WC30/DATA/ALLUSERS.DAT" "$original" || fail "lock $force: the user file changed"
  grep -qF "ALLUSERS.DAT is locked by python3 (pid $holder)" "$work/lock.err" ||
    fail "lock $force: stderr does not name the lock's holder: $(cat "$work/lock.err")"
done
release

# Two runs of a large board waiting at the prompt together, answered at once: the lock
# taken at the open lets exactly one through.
python3 "$source_dir/bench/make_board.py" "$work/big" --records 20000 --length 1024 >/dev/null
cp -R "$work/big" "$work/clean"
(cd "$work/clean" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/clean" "$zonefix" --no-backup >/dev/null 2>&1) ||
  fail "clean run failed"
cp -R "$work/big" "$work/pair"
# Starts zonefix $1 on the pair board reading its keys from fifo $work/$1.keys.
start() {
  mkfifo "$work/$1.keys"
  (cd "$work/pair" && exec env ZONEFIX_DRIVE_C="$work/pair" "$zonefix" --no-backup \
    <"$work/$1.keys" >"$work/$1.out" 2>"$work/$1.err") &
  eval "pid_$1=$!"
}
start a
start b
exec 3>"$work/a.keys" 4>"$work/b.keys"
for _ in $(seq 500); do
  grep -qF "OK to proceed" "$work/a.out" 2>/dev/null && grep -qF "OK to proceed" "$work/b.out" 2>/dev/null && break
  sleep 0.01
done
printf Yx >&3 &
printf Yx >&4
wait $!
exec 3>&- 4>&-
wait "$pid_a"
status_a=$?
wait "$pid_b"
status_b=$?
if [[ "$status_a $status_b" == "0 1" || "$status_a $status_b" == "1 0" ]]; then
  loser=a
  [[ $status_a == 0 ]] && loser=b
  grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$work/$loser.out" ||
    fail "together: the refused run did not say the file is in use"
  grep -qF "zonefix (pid" "$work/$loser.err" || fail "together: stderr: $(cat "$work/$loser.err")"
else
  fail "together: statuses $status_a and $status_b, want one 0 and one 1"
fi
cmp -s "$work/pair/DATA/ALLUSERS.DAT" "$work/clean/DATA/ALLUSERS.DAT" ||
  fail "together: the result differs from one clean run"

# A run started while another has the file: the first is stopped (SIGSTOP) as soon as it has
# the user file open, so that it holds the file and its lock while the second is refused by
# the in-use check; then it goes on to its end.
rm -rf "$work/pair" && cp -R "$work/big" "$work/pair"
rm -f "$work"/a.* "$work"/b.*
start a
exec 3>"$work/a.keys"
printf Yx >&3
exec 3>&-
target=$(realpath "$work/pair/DATA/ALLUSERS.DAT")
opened=
for _ in $(seq 5000); do
  for link in /proc/"$pid_a"/fd/*; do
    [[ $(readlink "$link" 2>/dev/null) == "$target" ]] && { opened=1; break; }
  done
  [[ -n $opened ]] && break
done
kill -STOP "$pid_a"
[[ -n $opened ]] || fail "while working: the first run never opened the file"
late=0
(cd "$work/pair" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/pair" "$zonefix" >"$work/late.out" 2>"$work/late.err") ||
  late=$?
kill -CONT "$pid_a"
wait "$pid_a"
first=$?
[[ $first == 0 ]] || fail "while working: the first run ended with $first"
[[ $late == 1 ]] || fail "while working: the second run ended with $late, want 1"
grep -qE "ALLUSERS.DAT is (open in|locked by) zonefix \(pid $pid_a\)" "$work/late.err" ||
  fail "while working: stderr: $(cat "$work/late.err")"
cmp -s "$work/pair/DATA/ALLUSERS.DAT" "$work/clean/DATA/ALLUSERS.DAT" ||
  fail "while working: the result differs from one clean run"

finish
