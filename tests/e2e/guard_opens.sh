#!/usr/bin/env bash
# Under a system-call log: a dry run and a cancelled run open ALLUSERS.DAT for reading only,
# and a real run opens it for writing exactly once, so that a board or a sync tool watching
# the file sees no close after a write that never happened. A file that carries the
# immutable flag is refused as one that cannot be written, not as a read-only one.
source "$(dirname "$0")/harness.bash"
need strace
trap 'rm -rf "$scratch"' EXIT

# Runs zonefix on copy $1 under strace with the keys $2 and the remaining arguments; the
# status in $status, the log in $work/$1.log. (A sanitizer build's leak check cannot run under
# a tracer.)
traced_run() {
  local copy=$1 keys=$2
  shift 2
  sample_copy "$copy"
  status=0
  (cd "$work/$copy/WC30" && printf '%s' "$keys" |
    ZONEFIX_DRIVE_C="$work/$copy" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -e trace=open,openat,openat2,creat \
      -o "$work/$copy.log" "$zonefix" "$@" >"$work/$copy.out" 2>"$work/$copy.err") ||
    status=$?
}

# The opens of ALLUSERS.DAT itself (not its backup) in log $1 whose flags ask for writing.
write_opens() {
  grep -E '/ALLUSERS\.DAT"' "$1" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC' | grep -vc 'ALLUSERS\.DAT\.' || true
}
read_opens() { grep -E '/ALLUSERS\.DAT"' "$1" | grep -c 'O_RDONLY' || true; }

traced_run dry Yx --dry-run
[[ $status == 0 ]] || fail "dry run: status $status: $(cat "$work/dry.err")"
(($(read_opens "$work/dry.log") > 0)) || fail "dry run: the log shows no open of ALLUSERS.DAT"
[[ $(write_opens "$work/dry.log") == 0 ]] ||
  fail "dry run: opened for writing: $(grep ALLUSERS "$work/dry.log")"

traced_run cancel n
[[ $status == 1 ]] || fail "cancel: status $status"
[[ $(write_opens "$work/cancel.log") == 0 ]] ||
  fail "cancel: opened for writing: $(grep ALLUSERS "$work/cancel.log")"

traced_run real Yx
[[ $status == 0 ]] || fail "real run: status $status: $(cat "$work/real.err")"
cmp -s "$work/real/WC30/DATA/ALLUSERS.DAT" "$source_dir/samples/expected/ALLUSERS.DAT" ||
  fail "real run: the file is not updated"
[[ $(write_opens "$work/real.log") == 1 ]] ||
  fail "real run: not one open for writing: $(grep ALLUSERS "$work/real.log")"
echo "dry run and cancel: no open for writing; real run: one"

# The immutable flag, where this file system and this user can set it.
sample_copy immutable
users="$work/immutable/WC30/DATA/ALLUSERS.DAT"
if chattr +i "$users" 2>/dev/null; then
  run_copy immutable
  chattr -i "$users"
  [[ $status == 1 ]] || fail "immutable: status $status, want 1"
  grep -qaF "ALLUSERS.DAT CANNOT BE WRITTEN -- nothing done." "$work/immutable.out" ||
    fail "immutable: no refusal on the screen"
  grep -qaF "READ-ONLY" "$work/immutable.out" && fail "immutable: refused as read-only"
  grep -qF "cannot be written: Operation not permitted; nothing written" "$work/immutable.err" ||
    fail "immutable: stderr: $(cat "$work/immutable.err")"
  cmp -s "$users" "$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT" || fail "immutable: the file changed"
else
  echo "the immutable flag cannot be set here: it is checked as the unit tests script it"
fi
finish
