#!/usr/bin/env bash
# The emulator itself reads the board zonefix has updated inside a disk image: a FAT16
# partition (the emulator in Debian reads no FAT32) updated through the imgmount line of the
# emulator's own config, then the emulator, started headless on that config, lists the
# board's files and types and copies ALLUSERS.DAT into a directory it mounts.
source "$(dirname "$0")/harness.bash"
need dosbox mkfs.fat mcopy mmd python3
export MTOOLS_SKIP_CHECK=1

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"
# A disk of 40 cylinders of 16 heads and 63 sectors, its FAT16 partition from sector 63.
image="$work/disk.img"
truncate -s $((40 * 16 * 63 * 512)) "$image"
python3 - "$image" <<'PY'
import os, struct, sys
sectors = os.path.getsize(sys.argv[1]) // 512
table = bytearray(512)
struct.pack_into("<B", table, 446 + 4, 0x06)
struct.pack_into("<II", table, 446 + 8, 63, sectors - 63)
table[510:512] = b"\x55\xaa"
with open(sys.argv[1], "r+b") as disk:
    disk.write(table)
PY
mkfs.fat -F 16 -n BOARDDISK --offset 63 "$image" $(((40 * 16 * 63 - 63) / 2)) >/dev/null 2>&1 ||
  fail "mkfs.fat"
at="$image@@$((63 * 512))"
mmd -i "$at" ::/WC30 ::/WC30/DATA && mcopy -i "$at" "$sample/WC30/RODEDEZU.DAT" ::/WC30/ &&
  mcopy -i "$at" "$original" ::/WC30/DATA/ || fail "mcopy into the image"

mkdir -p "$work/out" "$work/home"
cat >"$work/board.conf" <<CONF
[sdl]
output=surface
[mixer]
nosound=true
[autoexec]
imgmount c $image -t hdd -fs fat -size 512,63,16,40
mount d $work/out
dir c:\\wc30\\data > d:\\dir.txt
type c:\\wc30\\data\\allusers.dat > d:\\type.txt
copy c:\\wc30\\data\\allusers.dat d:\\users.dat
exit
CONF

status=0
(cd "$work" && printf 'Yx' | PATH=/usr/bin:/bin "$zonefix" --dosbox-conf "$work/board.conf" \
  --board-dir 'C:\WC30' >"$work/zonefix.out" 2>"$work/zonefix.err") || status=$?
[[ $status == 0 ]] || fail "update: status $status: $(cat "$work/zonefix.err")"

# The emulator, without a window, sound or a home of the operator's; the time limit only
# bounds a hang (it takes about a second).
status=0
HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  dosbox -conf "$work/board.conf" -noconsole >"$work/dosbox.log" 2>&1 || status=$?
[[ $status == 0 ]] || fail "the emulator ended with status $status: $(tail -n 5 "$work/dosbox.log")"
listing=$(tr -d '\r' <"$work/out/DIR.TXT" 2>/dev/null)
grep -qE '^ALLUSERS DAT +20,992 ' <<<"$listing" || fail "the emulator's dir: $listing"
cmp -s "$work/out/USERS.DAT" "$expected" || fail "the emulator's copy of ALLUSERS.DAT is not the updated file"
# type shows the file up to its first end-of-text byte, as DOS does: the updated numbers.
python3 - "$work/out/TYPE.TXT" "$expected" "$original" <<'PY' || fail "the emulator's type of ALLUSERS.DAT"
import sys
typed, updated, before = (open(path, "rb").read() for path in sys.argv[1:])
shown = updated[: updated.find(b"\x1a")] if b"\x1a" in updated else updated
assert typed == shown, "typed %d bytes, want %d" % (len(typed), len(shown))
assert typed != before[: len(typed)], "the typed part shows no updated number"
PY
finish
