#!/usr/bin/env bash
# The board on a FAT disk image mounted through FUSE (fusefat), as a sysop keeps it: the
# update makes its verified backup there and rewrites the file byte for byte, the image holds
# both once mounted again, and the undo gives the original back; names in the other case are
# found, the in-use check and the lock refuse while another process holds the file, the
# report and the plan beside the backup are written there. Skipped where FUSE is not usable.
source "$(dirname "$0")/harness.bash"
need fusefat mkfs.fat fusermount python3

mnt="$work/c"
holder=
unmount() { grep -qs " $mnt fuse" /proc/mounts && fusermount -u "$mnt"; }
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; unmount; rm -rf "$scratch"' EXIT

[[ -c /dev/fuse && -r /dev/fuse && -w /dev/fuse ]] || skip "FUSE is not available here (no usable /dev/fuse)"
truncate -s 32M "$work/board.img"
mkfs.fat "$work/board.img" >/dev/null || fail "mkfs.fat failed"
mkdir "$mnt"
# Mounts the image; skips when this host refuses a FUSE mount.
mount_image() {
  local why
  why=$(fusefat -o rw+ "$work/board.img" "$mnt" 2>&1 >/dev/null)
  grep -qs " $mnt fuse" /proc/mounts || skip "a FUSE file system cannot be mounted here: ${why:-fusefat failed}"
}
mount_image

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"
users="$mnt/WC30/DATA/ALLUSERS.DAT"
cp -R "$sample/WC30" "$mnt/"
backups() { find "$mnt/WC30/DATA" -maxdepth 1 -name 'ALLUSERS.DAT.*.bak' | sort; }

# The update with its backup and a report on the mount.
run_copy c --report "$mnt/report.csv"
[[ $status == 0 ]] || fail "update: status $status: $(cat "$work/c.err")"
grep -qF "Telephone Area Codes Updated" "$work/c.out" || fail "update: no closing message"
mapfile -t made < <(backups)
[[ ${#made[@]} == 1 ]] || fail "update: ${#made[@]} backups made, want 1"
backup=${made[0]}
if grep -qF "read back wrong on this file system" "$work/c.err"; then
  echo "the first copy read back wrong here and was made again: $(grep -F "read back wrong" "$work/c.err")"
else
  echo "the first copy read back right here"
fi
grep -qxF "zonefix: the file as it was is in $backup" "$work/c.err" || fail "update: summary: $(tail -1 "$work/c.err")"
[[ -s $backup.plan ]] || fail "update: no plan beside the backup"
# The 21 records rewritten, beside the phones in other forms listed as left alone.
[[ $(tr -d '\r' <"$mnt/report.csv" | grep -c ',moved$') == 21 ]] ||
  fail "update: report: $(cat "$mnt/report.csv")"
# What the image itself holds, once mounted again.
fusermount -u "$mnt" || fail "the image cannot be unmounted"
mount_image
cmp -s "$users" "$expected" || fail "update: the file is not updated byte for byte"
cmp -s "$backup" "$original" || fail "update: the backup differs from the file before the run"
"$zonefix" --list-exchanges | cmp -s - <(sed '/^$/,$d' "$backup.plan") || fail "update: $backup.plan does not hold the plan"

# The undo with that backup, under the plan beside it.
run_copy c --undo "$backup" --no-backup
[[ $status == 0 ]] || fail "undo: status $status: $(cat "$work/c.err")"
grep -qF "undo: of 37 records read, 21 put back, 0 left alone, 16 not changed" "$work/c.err" || fail "undo: $(tail -1 "$work/c.err")"
cmp -s "$users" "$original" || fail "undo: the original is not back"

# Names in the other case: the board written in lower case is found all the same.
lower="$mnt/lower"
mkdir -p "$lower/wc30/data"
cp "$sample/WC30/RODEDEZU.DAT" "$lower/wc30/rodedezu.dat"
cp "$original" "$lower/wc30/data/allusers.dat"
run_copy c/lower --no-backup
[[ $status == 0 ]] || fail "lower-case names: status $status: $(cat "$work/c/lower.err")"
cmp -s "$lower/wc30/data/allusers.dat" "$expected" || fail "lower-case names: the file is not updated"

# Another process with the file open, then one holding a lock on it: refused, nothing written.
mkfifo "$work/ready"
for hold in open lock; do
  python3 - "$users" "$hold" >"$work/ready" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
if sys.argv[2] == "lock":
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("ready", flush=True)
time.sleep(120)
PY
  holder=$!
  read -r -t 20 _ <"$work/ready" || fail "$hold: the holder never got ready"
  run_copy c
  [[ $status == 1 ]] || fail "$hold: status $status, want 1"
  [[ $hold == open ]] && want="ALLUSERS.DAT is open in python3 (pid $holder)" ||
    want="ALLUSERS.DAT is locked by python3 (pid $holder)"
  grep -qF "$want" "$work/c.err" || fail "$hold: stderr: $(cat "$work/c.err")"
  cmp -s "$users" "$original" || fail "$hold: the file changed"
  kill "$holder" && wait "$holder" 2>/dev/null
  holder=
done

finish
