#!/usr/bin/env bash
# Boards inside FAT disk images made by mkfs.fat and filled by mcopy: a FAT16 image started
# with --board-dir, a FAT32 partition of an MBR found with no board directory given, a FAT12
# floppy and a fixed VHD mounted by imgmount lines. Each is updated and then undone, and each
# time the user file read back by mcopy is exactly what it should be and fsck.fat finds the
# file system clean. A damaged chain, an image another process holds and an MBR without a
# FAT partition are refused with nothing written.
source "$(dirname "$0")/harness.bash"
need mkfs.fat fsck.fat mcopy mmd python3
export MTOOLS_SKIP_CHECK=1

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"
outside="$work/outside"  # a working directory on no drive
mkdir -p "$outside"

# Writes an MBR into image $1 whose first partition has type $2 and starts at sector $3, to
# the image's end (less a VHD footer of $4 bytes).
write_mbr() {
  python3 - "$@" <<'PY'
import os, struct, sys
path, kind, start, tail = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3]), int(sys.argv[4])
sectors = (os.path.getsize(path) - tail) // 512
table = bytearray(512)
struct.pack_into("<B", table, 446 + 4, kind)
struct.pack_into("<II", table, 446 + 8, start, sectors - start)
table[510:512] = b"\x55\xaa"
with open(path, "r+b") as image:
    image.write(table)
PY
}

# Makes image $1 of $2 KiB: FAT type $3 at sector offset $4 (0: the whole image, else the
# first partition of an MBR of type $5), holding the sample board.
make_image() {
  local image=$1 kib=$2 fat=$3 offset=$4
  rm -f "$image"
  truncate -s "${kib}K" "$image"
  if ((offset == 0)); then
    mkfs.fat -F "$fat" -n BOARDDISK "$image" >/dev/null || fail "mkfs.fat $image"
  else
    write_mbr "$image" "$5" "$offset" 0
    mkfs.fat -F "$fat" -n BOARDDISK --offset "$offset" "$image" $(((kib * 1024 - offset * 512) / 1024)) >/dev/null ||
      fail "mkfs.fat $image"
  fi
  local at="$image@@$((offset * 512))"
  mmd -i "$at" ::/WC30 ::/WC30/DATA ::/DOS &&
    mcopy -i "$at" "$sample/WC30/RODEDEZU.DAT" ::/WC30/ &&
    mcopy -i "$at" "$original" ::/WC30/DATA/ || fail "mcopy into $image"
}

# Checks that the user file in image $1 (volume at sector $2) is file $3 and that fsck.fat
# finds the volume clean; $4 names the step.
check_image() {
  local image=$1 offset=$2 want=$3 step=$4
  rm -f "$work/read.dat"
  mcopy -i "$image@@$((offset * 512))" ::/WC30/DATA/ALLUSERS.DAT "$work/read.dat" ||
    fail "$step: mcopy cannot read the user file back"
  cmp -s "$work/read.dat" "$want" || fail "$step: the user file is not as it should be"
  local volume=$image
  if ((offset != 0)); then
    volume="$work/volume.img"
    dd if="$image" of="$volume" bs=512 skip="$offset" status=none
  fi
  fsck.fat -n "$volume" >"$work/fsck.txt" 2>&1 || fail "$step: fsck.fat: $(cat "$work/fsck.txt")"
  grep -qiE 'dirty|differ|truncat|free cluster summary' "$work/fsck.txt" &&
    fail "$step: fsck.fat: $(cat "$work/fsck.txt")"
}

# Runs zonefix with keys Y and x from $outside, drive C from $drive_c (none when empty), and
# the arguments; status in $status, screens in $work/out.txt, standard error in $work/err.txt.
run_image() {
  status=0
  (cd "$outside" && printf 'Yx' | env ${drive_c:+ZONEFIX_DRIVE_C="$drive_c"} PATH=/usr/bin:/bin \
    "$zonefix" "$@" >"$work/out.txt" 2>"$work/err.txt") || status=$?
}

# The one backup in directory $1.
backup_in() {
  local made=("$1"/ALLUSERS.DAT.*.bak)
  [[ ${#made[@]} == 1 && -f ${made[0]} ]] || fail "backups in $1: ${made[*]}"
  echo "${made[0]}"
}

# Updates then undoes the board of image $1 (volume at sector $2), named $3, with the
# remaining arguments, each checked.
update_and_undo() {
  local image=$1 offset=$2 name=$3
  shift 3
  run_image "$@"
  [[ $status == 0 ]] || fail "$name: update status $status: $(cat "$work/err.txt")"
  check_image "$image" "$offset" "$expected" "$name update"
  local backup
  backup=$(backup_in "$(dirname "$image")")
  cmp -s "$backup" "$original" || fail "$name: the backup is not the file as it was"
  [[ -f $backup.plan ]] || fail "$name: no plan beside the backup"
  grep -qF "rewritten in C:\\WC30\\DATA\\ALLUSERS.DAT inside $image" "$work/err.txt" ||
    fail "$name: the summary names no image: $(cat "$work/err.txt")"
  run_image "$@" --undo "$backup"
  [[ $status == 0 ]] || fail "$name: undo status $status: $(cat "$work/err.txt")"
  check_image "$image" "$offset" "$original" "$name undo"
  rm -f "$backup" "$backup".plan "$(dirname "$image")"/ALLUSERS.DAT.*.bak*
}

# A FAT16 image started in the board's directory.
mkdir -p "$work/fat16"
make_image "$work/fat16/board.img" 16384 16 0
drive_c="$work/fat16/board.img"
update_and_undo "$drive_c" 0 "FAT16" --board-dir 'C:\WC30'

# --backup-dir takes the backup of a file inside an image.
make_image "$drive_c" 16384 16 0
mkdir -p "$work/keep"
run_image --board-dir 'C:\WC30' --backup-dir "$work/keep"
[[ $status == 0 ]] || fail "--backup-dir: status $status: $(cat "$work/err.txt")"
cmp -s "$(backup_in "$work/keep")" "$original" || fail "--backup-dir: the backup is not the file as it was"
[[ -z $(find "$work/fat16" -name '*.bak') ]] || fail "--backup-dir: a backup was made beside the image"

# A FAT32 partition, the board found in the one directory that holds RODEDEZU.DAT.
mkdir -p "$work/fat32"
make_image "$work/fat32/disk.img" 40960 32 2048 0C
drive_c="$work/fat32/disk.img"
update_and_undo "$drive_c" 2048 "FAT32 partition"
grep -qF "the board in C:\\WC30 of $drive_c is taken" "$work/err.txt" ||
  fail "FAT32 partition: no note of the board taken: $(cat "$work/err.txt")"

# Two directories holding RODEDEZU.DAT: listed and refused, nothing written.
mmd -i "$drive_c@@$((2048 * 512))" ::/OLD && mcopy -i "$drive_c@@$((2048 * 512))" "$sample/WC30/RODEDEZU.DAT" ::/OLD/ ||
  fail "mcopy of a second board"
cp "$drive_c" "$work/two.before"
run_image
[[ $status == 1 ]] || fail "two boards: status $status, want 1"
[[ $(cat "$work/err.txt") == "zonefix: RODEDEZU.DAT is in 2 directories of $drive_c: C:\OLD, C:\WC30; name the board's with --board-dir" ]] ||
  fail "two boards: stderr: $(cat "$work/err.txt")"
cmp -s "$drive_c" "$work/two.before" || fail "two boards: the image was written"

# A FAT12 floppy and a fixed VHD of a FAT16 partition, mounted by imgmount lines.
drive_c=""
mkdir -p "$work/floppy" "$work/vhd"
make_image "$work/floppy/a.img" 1440 12 0
printf '[autoexec]\nimgmount c "%s" -t floppy\n' "$work/floppy/a.img" >"$work/floppy.conf"
update_and_undo "$work/floppy/a.img" 0 "FAT12 floppy" --dosbox-conf "$work/floppy.conf"
make_image "$work/vhd/disk.vhd" 16384 16 63 06
python3 - "$work/vhd/disk.vhd" <<'PY'
import struct, sys
footer = bytearray(512)
footer[0:8] = b"conectix"
struct.pack_into(">I", footer, 60, 2)  # a fixed disk
open(sys.argv[1], "ab").write(footer)
PY
tail -c 512 "$work/vhd/disk.vhd" >"$work/footer.before"
printf '[autoexec]\nimgmount c %s -t hdd -fs fat\n' "$work/vhd/disk.vhd" >"$work/vhd.conf"
update_and_undo "$work/vhd/disk.vhd" 63 "fixed VHD" --dosbox-conf "$work/vhd.conf" --board-dir 'C:\WC30'
cmp -s <(tail -c 512 "$work/vhd/disk.vhd") "$work/footer.before" || fail "fixed VHD: the footer changed"

# A damaged chain: refused before the screen, naming the damage; the image is untouched.
mkdir -p "$work/damaged"
make_image "$work/damaged/board.img" 16384 16 0
python3 - "$work/damaged/board.img" <<'PY'
import struct, sys
path = sys.argv[1]
image = bytearray(open(path, "rb").read())
reserved = struct.unpack_from("<H", image, 14)[0]
fat = reserved * 512
# The user file is the longest chain: end it after its first cluster.
chains = {}
for cluster in range(2, 200):
    if struct.unpack_from("<H", image, fat + 2 * cluster)[0] == cluster + 1:
        chains.setdefault("run", cluster)
first = chains["run"]
struct.pack_into("<H", image, fat + 2 * first, 0xFFFF)
open(path, "wb").write(image)
PY
cp "$work/damaged/board.img" "$work/damaged.before"
drive_c="$work/damaged/board.img"
run_image --board-dir 'C:\WC30'
[[ $status == 1 ]] || fail "damaged: status $status, want 1"
[[ ! -s $work/out.txt ]] || fail "damaged: a screen was drawn"
grep -qF "$drive_c: its FAT16 file system is damaged: " "$work/err.txt" &&
  grep -qF "its chain ends after 1 clusters" "$work/err.txt" ||
  fail "damaged: stderr: $(cat "$work/err.txt")"
cmp -s "$drive_c" "$work/damaged.before" || fail "damaged: the image was written"
[[ -z $(find "$work/damaged" -name '*.bak') ]] || fail "damaged: a backup was made"

# An image another process has open: refused, naming it; nothing written.
make_image "$work/fat16/board.img" 16384 16 0
cp "$work/fat16/board.img" "$work/held.before"
drive_c="$work/fat16/board.img"
sleep 60 3<"$drive_c" &
holder=$!
# Until the holder is sleep with the image open (the limit only bounds a hang).
for ((tries = 0; tries < 1000; ++tries)); do
  [[ $(cat "/proc/$holder/comm" 2>/dev/null) == sleep &&
    $(readlink "/proc/$holder/fd/3" 2>/dev/null) == "$(realpath "$drive_c")" ]] && break
  sleep 0.01
done
run_image --board-dir 'C:\WC30'
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[[ $status == 1 ]] || fail "held: status $status, want 1"
grep -qF "$drive_c (holding ALLUSERS.DAT) is open in sleep (pid $holder)" "$work/err.txt" || fail "held: stderr: $(cat "$work/err.txt")"
cmp -s "$drive_c" "$work/held.before" || fail "held: the image was written"

# An MBR without a FAT partition: refused before the screen with what was found.
truncate -s 4M "$work/linux.img"
write_mbr "$work/linux.img" 83 2048 0
drive_c="$work/linux.img"
run_image
[[ $status == 1 ]] || fail "no FAT partition: status $status, want 1"
[[ $(cat "$work/err.txt") == "zonefix: $drive_c: an MBR with no FAT partition (types 83) (drive C:, from ZONEFIX_DRIVE_C)" ]] ||
  fail "no FAT partition: stderr: $(cat "$work/err.txt")"
finish
