#!/usr/bin/env bash
# An ALLUSERS.DAT that cannot be written is refused before the prompt, naming the host path
# and the host's reason, status 1, nothing written and no backup: for a user without write
# permission (run as nobody when this runs as root), on a read-only file system (a tmpfs
# mounted here, where the host lets one be mounted), and with no write permission bit, which
# only --force and a process that may write anyway go past. A dry run goes on and says so.
# A link to /dev/null is refused as not a disk file, not as in use. With the keys from a
# terminal and the screens going elsewhere, one line says that zonefix waits for Y or N.
source "$(dirname "$0")/harness.bash"

mounted=
trap '[[ -n $mounted ]] && umount "$mounted" 2>/dev/null; end_panes; rm -rf "$scratch"' EXIT

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"

# Checks that the run of board copy $1 was refused as unwritable for reason $2 with screen
# line $3 (READ-ONLY when not given): status 1, the screen's line, standard error naming both
# paths and the reason, the summary, the file as it was and no backup beside it.
expect_read_only() {
  local copy=$1 reason=$2 screen=${3:-"ALLUSERS.DAT IS READ-ONLY -- nothing done."} host
  host="$work/$copy/WC30/DATA/ALLUSERS.DAT"
  [[ $status == 1 ]] || fail "$copy: status $status, want 1: $(cat "$work/$copy.err")"
  grep -qaF "$screen" "$work/$copy.out" || fail "$copy: no '$screen' on the screen"
  grep -qaF "OK to proceed" "$work/$copy.out" && fail "$copy: the prompt was shown"
  grep -qF "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT ($host) cannot be written: $reason" "$work/$copy.err" ||
    fail "$copy: stderr: $(cat "$work/$copy.err")"
  [[ $(tail -n 1 "$work/$copy.err") == "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT cannot be written; nothing written" ]] ||
    fail "$copy: summary: $(tail -n 1 "$work/$copy.err")"
  cmp -s "$host" "$original" || fail "$copy: the file changed"
  [[ -z $(find "$work/$copy/WC30/DATA" -name '*.bak*') ]] || fail "$copy: a backup was made"
}

# A user without write permission: as root, the run is nobody's, on a file with its owner's
# write bit (so it cannot be written, but is not read-only); otherwise this user's own, on a
# file made read-only for everyone.
sample_copy denied
if ((EUID == 0)); then
  chmod -R a+rX "$work/denied" && chmod 0755 "$work" "$scratch"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  denied_screen="ALLUSERS.DAT CANNOT BE WRITTEN -- nothing done."
else
  chmod a-w "$work/denied/WC30/DATA/ALLUSERS.DAT"
  as_user=()
  denied_screen="ALLUSERS.DAT IS READ-ONLY -- nothing done."
fi
run_as() {
  local copy=$1
  shift
  status=0
  (cd "$work/$copy/WC30" && printf 'Yx' |
    ZONEFIX_DRIVE_C="$work/$copy" "${as_user[@]}" "$zonefix" "$@" >"$work/$copy.out" 2>"$work/$copy.err") ||
    status=$?
}
run_as denied
expect_read_only denied "Permission denied" "$denied_screen"
run_as denied --force
expect_read_only denied "Permission denied" "$denied_screen"
# A dry run only reads: it goes on and says that a real run would be refused.
run_as denied --dry-run
[[ $status == 0 ]] || fail "dry run without permission: status $status: $(cat "$work/denied.err")"
grep -qF "cannot be written: Permission denied; a real run would be refused" "$work/denied.err" ||
  fail "dry run without permission: stderr: $(cat "$work/denied.err")"
cmp -s "$work/denied/WC30/DATA/ALLUSERS.DAT" "$original" || fail "dry run without permission: the file changed"

# No write permission bit at all: refused even for root; --force goes past it only where the
# process may write all the same (root).
sample_copy no-bit
chmod a-w "$work/no-bit/WC30/DATA/ALLUSERS.DAT"
run_copy no-bit
[[ $status == 1 ]] || fail "no write bit: status $status, want 1"
grep -qaF "ALLUSERS.DAT IS READ-ONLY -- nothing done." "$work/no-bit.out" || fail "no write bit: no refusal on the screen"
cmp -s "$work/no-bit/WC30/DATA/ALLUSERS.DAT" "$original" || fail "no write bit: the file changed"
if ((EUID == 0)); then
  grep -qxF "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT ($work/no-bit/WC30/DATA/ALLUSERS.DAT) has no write permission set; make it writable, or give --force to write it all the same; nothing written" \
    "$work/no-bit.err" || fail "no write bit: stderr: $(cat "$work/no-bit.err")"
  run_copy no-bit --force
  [[ $status == 0 ]] || fail "no write bit, --force: status $status: $(cat "$work/no-bit.err")"
  grep -qF "has no write permission set; --force given: going on past the missing permission" "$work/no-bit.err" ||
    fail "no write bit, --force: stderr: $(cat "$work/no-bit.err")"
  cmp -s "$work/no-bit/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "no write bit, --force: the file is not updated"
else
  echo "not root: a missing write bit is a plain 'Permission denied' here, which --force never passes"
fi

# A read-only file system: refused for root too, and --force does not go past it.
mkdir "$work/ro"
if mount -t tmpfs -o size=1m tmpfs "$work/ro" 2>/dev/null; then
  mounted="$work/ro"
  cp -R "$sample" "$work/ro/c"
  mount -o remount,ro "$work/ro" || fail "the tmpfs cannot be made read-only"
  for force in "" --force; do
    status=0
    (cd "$work/ro/c/WC30" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/ro/c" "$zonefix" $force \
      >"$work/ro.out" 2>"$work/ro.err") || status=$?
    [[ $status == 1 ]] || fail "read-only mount $force: status $status, want 1"
    grep -qaF "ALLUSERS.DAT IS READ-ONLY -- nothing done." "$work/ro.out" || fail "read-only mount $force: no refusal"
    grep -qF "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT ($work/ro/c/WC30/DATA/ALLUSERS.DAT) cannot be written: Read-only file system (--force does not go past a read-only file system); nothing written" \
      "$work/ro.err" || fail "read-only mount $force: stderr: $(cat "$work/ro.err")"
  done
  cmp -s "$work/ro/c/WC30/DATA/ALLUSERS.DAT" "$original" || fail "read-only mount: the file changed"
  umount "$work/ro" && mounted=
else
  echo "no tmpfs can be mounted here: the read-only file system is checked as the unit tests script it"
fi

# A data directory where the backup cannot be made (the file itself may be written): refused
# before the prompt, pointing to --backup-dir, which then goes on.
sample_copy no-dir
chmod -R a+rX "$work/no-dir"
chmod a+w "$work/no-dir/WC30/DATA/ALLUSERS.DAT"
chmod a-w "$work/no-dir/WC30/DATA"
mkdir -m 0777 "$work/elsewhere"
run_as no-dir
chmod u+w "$work/no-dir/WC30/DATA"
[[ $status == 1 ]] || fail "no backup directory: status $status, want 1: $(cat "$work/no-dir.err")"
grep -qaF "NO BACKUP OF ALLUSERS.DAT CAN BE MADE -- nothing done." "$work/no-dir.out" ||
  fail "no backup directory: no refusal on the screen"
grep -qaF "OK to proceed" "$work/no-dir.out" && fail "no backup directory: the prompt was shown"
grep -qxF "zonefix: the backup of ALLUSERS.DAT cannot be made in $work/no-dir/WC30/DATA: Permission denied; give --backup-dir DIR to make it elsewhere; nothing written" \
  "$work/no-dir.err" || fail "no backup directory: stderr: $(cat "$work/no-dir.err")"
cmp -s "$work/no-dir/WC30/DATA/ALLUSERS.DAT" "$original" || fail "no backup directory: the file changed"
chmod a-w "$work/no-dir/WC30/DATA"
run_as no-dir --backup-dir "$work/elsewhere"
chmod u+w "$work/no-dir/WC30/DATA"
[[ $status == 0 ]] || fail "--backup-dir elsewhere: status $status: $(cat "$work/no-dir.err")"
[[ -n $(find "$work/elsewhere" -name 'ALLUSERS.DAT.*.bak') ]] || fail "--backup-dir elsewhere: no backup there"

# A link to /dev/null: a device, refused as not a disk file before the in-use check.
sample_copy null
ln -sf /dev/null "$work/null/WC30/DATA/ALLUSERS.DAT"
run_copy null
[[ $status == 1 ]] || fail "/dev/null: status $status, want 1"
grep -qaF "ALLUSERS.DAT is not a disk file -- nothing done." "$work/null.out" || fail "/dev/null: no refusal on the screen"
grep -qaF "IN USE" "$work/null.out" && fail "/dev/null: refused as in use"
[[ $(tail -n 1 "$work/null.err") == "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT is not a disk file; nothing written" ]] ||
  fail "/dev/null: summary: $(cat "$work/null.err")"

# Keys from the terminal, screens into a file: one line says so before zonefix waits.
if command -v tmux >/dev/null; then
  sample_copy redirected
  start_on_board 80 25 redirected "'$zonefix' >'$work/screens.txt'"
  wait_for "zonefix waits here for Y or N"
  [[ $(tm capture-pane -p -J -t zf | sed '/^ *$/d') == "zonefix: the screens go to standard output, not to this terminal; at the prompt zonefix waits here for Y or N" ]] ||
    fail "redirected: the terminal shows: $(screen_text)"
  keys n
  [[ $(exit_status) == 1 ]] || fail "redirected: status $(exit_status)"
  grep -qF "CANCELLED AT OPERATOR'S REQUEST" "$work/screens.txt" || fail "redirected: no screens in the file"
else
  echo "tmux is not installed: the line for keys from a terminal is not checked here"
fi

finish
