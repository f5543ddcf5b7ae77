#!/usr/bin/env bash
# zonefix.exe under Wine on boards inside FAT disk images, given as Windows paths: a FAT16
# image started with --board-dir and a FAT32 partition whose board is found by itself, each
# updated and undone, read back by mcopy and clean in fsck.fat each time, the backup beside
# the image; an image without a FAT volume is refused before anything is drawn.
set -uo pipefail
wine_run=$1
zonefix=$2
source_dir=$3
sample=$source_dir/samples/board/c
original=$sample/WC30/DATA/ALLUSERS.DAT
expected=$source_dir/samples/expected/ALLUSERS.DAT
for tool in mkfs.fat fsck.fat mcopy mmd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# The Windows path of a host path (Wine's Z: is the root of the build machine).
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# Makes image $1 of $2 KiB with FAT type $3, at sector $4 of an MBR (0: the whole image).
make_image() {
  local image=$1 kib=$2 fat=$3 offset=$4
  truncate -s "${kib}K" "$image"
  if ((offset != 0)); then
    python3 - "$image" "$offset" <<'PY'
import os, struct, sys
path, start = sys.argv[1], int(sys.argv[2])
table = bytearray(512)
struct.pack_into("<B", table, 446 + 4, 0x0C)
struct.pack_into("<II", table, 446 + 8, start, os.path.getsize(path) // 512 - start)
table[510:512] = b"\x55\xaa"
with open(path, "r+b") as disk:
    disk.write(table)
PY
  fi
  mkfs.fat -F "$fat" -n BOARDDISK --offset "$offset" "$image" $(((kib * 1024 - offset * 512) / 1024)) \
    >/dev/null 2>&1 || fail "mkfs.fat $image"
  local at="$image@@$((offset * 512))"
  mmd -i "$at" ::/WC30 ::/WC30/DATA && mcopy -i "$at" "$sample/WC30/RODEDEZU.DAT" ::/WC30/ &&
    mcopy -i "$at" "$original" ::/WC30/DATA/ || fail "mcopy into $image"
}

# Whether the user file of image $1 (volume at sector $2) is file $3 and fsck.fat finds the
# volume clean; $4 names the step.
check_image() {
  local image=$1 offset=$2 want=$3 step=$4
  rm -f "$scratch/read.dat"
  mcopy -i "$image@@$((offset * 512))" ::/WC30/DATA/ALLUSERS.DAT "$scratch/read.dat" ||
    fail "$step: mcopy cannot read the user file back"
  cmp -s "$scratch/read.dat" "$want" || fail "$step: the user file is not as it should be"
  dd if="$image" of="$scratch/volume.img" bs=512 skip="$offset" status=none
  fsck.fat -n "$scratch/volume.img" >"$scratch/fsck.txt" 2>&1 ||
    fail "$step: fsck.fat: $(cat "$scratch/fsck.txt")"
}

# run IMAGE [ARGUMENT...]: zonefix.exe from a directory on no drive, drive C the image;
# sets `status`, leaves out.txt and err.txt (carriage returns taken out).
run() {
  local image=$1
  shift
  status=0
  (cd "$scratch" && printf 'Yx' |
    ZONEFIX_DRIVE_C="$(windows_path "$image")" "$wine_run" "$zonefix" "$@" \
      >"$scratch/out.raw" 2>"$scratch/err.raw") || status=$?
  tr -d '\r' <"$scratch/out.raw" >"$scratch/out.txt"
  tr -d '\r' <"$scratch/err.raw" >"$scratch/err.txt"
}

# Updates then undoes the board of image $1 (volume at sector $2), named $3, with the
# remaining arguments.
update_and_undo() {
  local image=$1 offset=$2 name=$3
  shift 3
  run "$image" "$@"
  [[ $status -eq 0 ]] || fail "$name update: exit status $status: $(cat "$scratch/err.txt")"
  check_image "$image" "$offset" "$expected" "$name update"
  local made=("$(dirname "$image")"/ALLUSERS.DAT.*.bak)
  [[ ${#made[@]} -eq 1 && -f ${made[0]} ]] || { fail "$name: backups ${made[*]}"; return; }
  cmp -s "${made[0]}" "$original" || fail "$name: the backup is not the file as it was"
  run "$image" "$@" --undo "$(windows_path "${made[0]}")"
  [[ $status -eq 0 ]] || fail "$name undo: exit status $status: $(cat "$scratch/err.txt")"
  check_image "$image" "$offset" "$original" "$name undo"
}

mkdir -p "$scratch/fat16" "$scratch/fat32"
make_image "$scratch/fat16/board.img" 16384 16 0
update_and_undo "$scratch/fat16/board.img" 0 "FAT16" --board-dir 'C:\WC30'
make_image "$scratch/fat32/disk.img" 40960 32 2048
update_and_undo "$scratch/fat32/disk.img" 2048 "FAT32 partition"
grep -qF "the board in C:\\WC30 of" "$scratch/err.txt" ||
  fail "FAT32 partition: no note of the board taken: $(cat "$scratch/err.txt")"

# An image without a FAT volume: refused before anything is drawn, with status 1.
truncate -s 1M "$scratch/blank.img"
run "$scratch/blank.img"
[[ $status -eq 1 ]] || fail "blank image: exit status $status, expected 1"
[[ ! -s $scratch/out.txt ]] || fail "blank image: printed on standard output"
grep -qF "no FAT boot sector" "$scratch/err.txt" || fail "blank image: $(cat "$scratch/err.txt")"

((failures == 0)) || exit 1
echo "all checks passed"
