#!/usr/bin/env bash
# The backup as a clone of the file's blocks, on a small loop-mounted XFS image with reflink
# (btrfs where mkfs.xfs is missing): the guard's clone test runs there on the real clone, and
# a whole run's backup shares the file's blocks, holds the file as it was, and the update is
# byte for byte. Skipped where the host cannot loop-mount such an image (needs root).
source "$(dirname "$0")/harness.bash"
need mount umount losetup filefrag

mnt="$work/c"
trap 'grep -qs " $mnt " /proc/mounts && umount "$mnt"; rm -rf "$scratch"' EXIT

[[ $(id -u) == 0 ]] || skip "a loop mount needs root"
tests="$build/tests/zonefix_tests"
[[ -x $tests ]] || skip "the unit tests are not built in $build"
if command -v mkfs.xfs >/dev/null; then
  kind=xfs
  truncate -s 320M "$work/clone.img"
  mkfs.xfs -q -m reflink=1 "$work/clone.img" || fail "mkfs.xfs failed"
elif command -v mkfs.btrfs >/dev/null; then
  kind=btrfs
  truncate -s 160M "$work/clone.img"
  mkfs.btrfs -q "$work/clone.img" >/dev/null || fail "mkfs.btrfs failed"
else
  skip "neither mkfs.xfs nor mkfs.btrfs is installed"
fi
mkdir "$mnt"
why=$(mount -o loop "$work/clone.img" "$mnt" 2>&1) || skip "a $kind image cannot be loop-mounted here: $why"
echo "on a loop-mounted $kind image"

ZONEFIX_CLONE_DIR="$mnt" "$tests" --gtest_filter='PosixFileGuardCloneTest.*' --gtest_brief=1 \
  >"$work/unit.out" 2>&1 || fail "the clone test on $kind: $(cat "$work/unit.out")"

original="$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT"
cp -R "$source_dir/samples/board/c/WC30" "$mnt/"
run_copy c
[[ $status == 0 ]] || fail "update: status $status: $(cat "$work/c.err")"
backup=$(find "$mnt/WC30/DATA" -name 'ALLUSERS.DAT.*.bak')
[[ -n $backup ]] || fail "update: no backup made"
cmp -s "$backup" "$original" || fail "update: the backup differs from the file before the run"
cmp -s "$mnt/WC30/DATA/ALLUSERS.DAT" "$source_dir/samples/expected/ALLUSERS.DAT" ||
  fail "update: the file is not updated byte for byte"
# A clone's blocks are the file's; those the update did not rewrite are shared still.
filefrag -v "$backup" | grep -qw shared || fail "update: the backup shares no blocks: $(filefrag -v "$backup")"

finish
