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
grep -qF "is open in python3 (pid $holder); --force given: going on past this open" "$work/open.err" ||
  fail "--force: stderr: $(cat "$work/open.err")"
release

# A process that opens the file while the prompt waits (as a board coming online): refused
# after Y, named, nothing written and no backup.
sample_copy late
mkfifo "$work/late.keys"
exec {keys}<>"$work/late.keys"
(cd "$work/late/WC30" && ZONEFIX_DRIVE_C="$work/late" exec "$zonefix" <"$work/late.keys" \
  >"$work/late.out" 2>"$work/late.err") &
late=$!
for _ in $(seq 1000); do grep -qF "OK to proceed" "$work/late.out" 2>/dev/null && break; sleep 0.01; done
grep -qF "OK to proceed" "$work/late.out" || fail "late open: the prompt never showed"
hold "$work/late/WC30/DATA/ALLUSERS.DAT" rb
printf 'Yx' >&"$keys"
status=0
wait "$late" || status=$?
exec {keys}>&-
[[ $status == 1 ]] || fail "late open: status $status, want 1: $(cat "$work/late.err")"
cmp -s "$work/late/WC30/DATA/ALLUSERS.DAT" "$original" || fail "late open: the user file changed"
grep -qxF "zonefix: ALLUSERS.DAT is open in python3 (pid $holder); stop the board first, or give --force" \
  "$work/late.err" || fail "late open: stderr does not name the holder: $(cat "$work/late.err")"
grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$work/late.out" || fail "late open: no refusal on the screen"
ls "$work/late/WC30/DATA" | grep -q '\.bak' && fail "late open: a refused run made a backup"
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

# Processes of other users, as an unprivileged user meets them: their descriptors cannot be
# looked into, and the run says so before its prompt; as root the same run sees every one.
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  sample_copy others
  # A copy of the program that the other user can run wherever the build tree lies.
  cp "$zonefix" "$work/zonefix-others"
  chmod 755 "$scratch" "$work/zonefix-others" && chmod -R a+rwX "$work/others"
  hold "$work/others/WC30/DATA/ALLUSERS.DAT" rb
  unseen='^zonefix: could not check [0-9]+ process(es)? of other users; run as root to see them$'
  as_nobody=0
  (cd "$work/others/WC30" && printf 'n' |
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
      env ZONEFIX_DRIVE_C="$work/others" "$work/zonefix-others" --dry-run >/dev/null 2>"$work/others.err") ||
    as_nobody=$?
  [[ $as_nobody == 1 ]] || fail "other users: status $as_nobody, want 1: $(cat "$work/others.err")"
  grep -qE "$unseen" "$work/others.err" || fail "other users: no word of them: $(cat "$work/others.err")"
  run_copy others --dry-run
  grep -qE "$unseen" "$work/others.err" && fail "as root: the line of unseen processes"
  grep -qF "is open in python3 (pid $holder)" "$work/others.err" ||
    fail "as root: the holder is not named: $(cat "$work/others.err")"
  release
fi

# Two runs of a large board waiting at the prompt together, answered at once: the lock
# taken at the open lets at most one of them rewrite records. Whichever way the race goes,
# exactly one run rewrites the moved records and the file ends as after one clean run; the
# other is refused as in use (before its prompt or at the open), or comes after the first
# has ended and finds nothing left to move; where their looks for holders overlap, both are
# refused and nothing is written. The race is run again, up to five times, until one round
# shows one run refused beside one that ran, so that the refusal itself is seen.
python3 "$source_dir/bench/make_board.py" "$work/big" --records 20000 --length 1024 >/dev/null
cp -R "$work/big" "$work/clean"
(cd "$work/clean" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/clean" "$zonefix" --no-backup >/dev/null 2>"$work/clean.err") ||
  fail "clean run failed"
clean_rewritten=$(grep -oE '[0-9]+ rewritten' "$work/clean.err")
[[ $clean_rewritten != "0 rewritten" && -n $clean_rewritten ]] || fail "clean run: $(cat "$work/clean.err")"
# Starts zonefix $1 on the pair board reading its keys from fifo $work/$1.keys.
start() {
  mkfifo "$work/$1.keys"
  (cd "$work/pair" && exec env ZONEFIX_DRIVE_C="$work/pair" "$zonefix" --no-backup \
    <"$work/$1.keys" >"$work/$1.out" 2>"$work/$1.err") &
  eval "pid_$1=$!"
}
# Writes $2 to the run whose keys fifo is open on descriptor $1. The run may already have
# ended (refused before its prompt), so a closed fifo is no failure of the script.
send_keys() { (trap '' PIPE && printf '%s' "$2" >&"$1") 2>/dev/null; }
# Waits until $work/$1.out shows the prompt or run $1 has ended, at most 30 s.
await_prompt() {
  local pid_var=pid_$1
  for _ in $(seq 3000); do
    grep -qF "OK to proceed" "$work/$1.out" 2>/dev/null && return 0
    kill -0 "${!pid_var}" 2>/dev/null || return 0
    sleep 0.01
  done
  fail "together: run $1 neither reached the prompt nor ended in 30 s"
}
refused_seen=
for round in 1 2 3 4 5; do
  rm -rf "$work/pair" "$work"/a.* "$work"/b.* && cp -R "$work/big" "$work/pair"
  start a
  start b
  exec 3>"$work/a.keys" 4>"$work/b.keys"
  await_prompt a
  await_prompt b
  send_keys 3 Yx &
  sender=$!
  send_keys 4 Yx
  wait "$sender"
  exec 3>&- 4>&-
  wait "$pid_a"
  status_a=$?
  wait "$pid_b"
  status_b=$?
  if [[ "$status_a $status_b" == "1 1" ]]; then
    # Each run's look for other holders opens the file for a moment: where the two looks
    # overlap, each sees the other and both are refused, which leaves the file as it was.
    cmp -s "$work/pair/DATA/ALLUSERS.DAT" "$work/big/DATA/ALLUSERS.DAT" ||
      fail "together, round $round: both runs were refused, yet the file changed"
    for run in a b; do
      grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$work/$run.out" ||
        fail "together, round $round: run $run ended 1 without saying the file is in use"
    done
    continue
  fi
  cmp -s "$work/pair/DATA/ALLUSERS.DAT" "$work/clean/DATA/ALLUSERS.DAT" ||
    fail "together, round $round: the result differs from one clean run"
  case "$status_a $status_b" in
  "0 1" | "1 0")
    loser=a
    [[ $status_a == 0 ]] && loser=b
    grep -qF "ALLUSERS.DAT IS IN USE -- nothing done." "$work/$loser.out" ||
      fail "together, round $round: the refused run did not say the file is in use"
    winner=$pid_a
    [[ $loser == a ]] && winner=$pid_b
    # The refused run names the winner; where the winner has ended by the time the refused
    # run looks for it, only the lock itself is left to report.
    grep -qE "ALLUSERS.DAT is (open in|locked by) zonefix \(pid $winner\)|ALLUSERS.DAT is locked by (another process|a process); stop the board first" \
      "$work/$loser.err" || fail "together, round $round: stderr: $(cat "$work/$loser.err")"
    refused_seen=1
    break
    ;;
  "0 0")
    # One ran after the other: then exactly one of them rewrote records.
    rewrote=$(grep -hoE '[0-9]+ rewritten' "$work/a.err" "$work/b.err" | sort -n | paste -sd' ')
    [[ $rewrote == "0 rewritten $clean_rewritten" ]] ||
      fail "together, round $round: both ended 0, yet not one rewrote all and one nothing: $rewrote"
    ;;
  *) fail "together, round $round: statuses $status_a and $status_b, want one 0 and one 1" ;;
  esac
done
[[ -n $refused_seen ]] || fail "together: in five rounds no run was refused; the runs never overlapped"

# A run started while another has the file: the first is stopped (SIGSTOP) as soon as it
# holds the write lock on the user file (its descriptor's lock shows in /proc), so that it
# holds the file and its lock while the second is refused by the in-use check; then it goes
# on to its end. The run before its prompt opens the file for reading only, to look for
# locks; that open is not the one waited for. A first run that ends before it is caught is
# started again, up to five times.
caught=
for round in 1 2 3 4 5; do
  rm -rf "$work/pair" "$work"/a.* "$work"/b.* && cp -R "$work/big" "$work/pair"
  target=$(realpath "$work/pair/DATA/ALLUSERS.DAT")
  start a
  exec 3>"$work/a.keys"
  await_prompt a
  # Watches run a, ready (a.ready made) before its keys go out; prints "stopped" once it has
  # stopped it while it holds the lock, "ended" when the run ended first.
  python3 - "$pid_a" "$target" "$work/a.ready" >"$work/a.watch" <<'PY' &
import os, signal, sys, time
pid, target, ready = int(sys.argv[1]), sys.argv[2], sys.argv[3]
open(ready, "w").close()
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        break
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") != target:
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                if any(line.startswith("lock:") and "WRITE" in line for line in info):
                    os.kill(pid, signal.SIGSTOP)
                    print("stopped")
                    sys.exit(0)
        except OSError:
            pass
print("ended")
PY
  watcher=$!
  for _ in $(seq 3000); do [[ -e $work/a.ready ]] && break; sleep 0.01; done
  [[ -e $work/a.ready ]] || fail "while working: the watcher did not start in 30 s"
  send_keys 3 Yx
  exec 3>&-
  wait "$watcher"
  if [[ $(cat "$work/a.watch") != stopped ]]; then
    wait "$pid_a" || fail "while working, round $round: the first run failed before it was caught"
    continue
  fi
  caught=1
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
  break
done
[[ -n $caught ]] || fail "while working: in five rounds the first run was never caught holding the lock"

finish
