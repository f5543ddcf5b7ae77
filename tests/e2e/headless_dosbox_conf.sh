#!/usr/bin/env bash
# Drives from an emulator config alone (--dosbox-conf), a variable winning over it, the
# refusals of unusable configs before the screen, the summary line on standard error, and
# the hint for a board not found while drive C is the host root.
source "$(dirname "$0")/harness.bash"
use_sample_board

# Runs zonefix in directory `$1` with keys `$2`, no ZONEFIX_DRIVE_ variable unless one is
# given as VAR=value in `$3`, and the remaining arguments.
run_conf() {
  local directory=$1 keys=$2 variable=$3
  shift 3
  status=0
  (cd "$directory" && printf '%b' "$keys" |
    env -u NO_COLOR -u ZONEFIX_DRIVE_C HOME="$scratch/home" PATH=/usr/bin:/bin ${variable:+"$variable"} \
      "$zonefix" "$@" >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
}

summary="zonefix: 37 records read, 21 rewritten in C:\\WC30\\DATA\\ALLUSERS.DAT
zonefix: 2 numbers in other forms left alone, see --report"

# A config as a sysop keeps it: other sections, comments, mixed case, a relative path
# with blanks in quotes, options, an image mount and a mount below ~.
mkdir -p "$scratch/conf" "$scratch/home/floppy" "$scratch/dos boards"
mv "$board" "$scratch/dos boards/c"
board="$scratch/dos boards/c"
users="$board/WC30/DATA/ALLUSERS.DAT"
cat >"$scratch/conf/board.conf" <<'CONF'
[sdl]
fullscreen=false
# mount c /nowhere is only a comment here
[AutoExec]
@ECHO OFF
REM the board's drives
Mount C "../dos boards/c" -freesize 1024 # the board
imgmount d cd.iso -t iso
mount a ~/floppy -t floppy
mount e ~/not-there
mount f
CONF
run_conf "$board/WC30" 'Yx' "" --dosbox-conf "$scratch/conf/board.conf"
[[ $status -eq 0 ]] || fail "config drives: exit status $status, expected 0: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "config drives: ALLUSERS.DAT not updated"
grep -q 'board.conf:8: .*imgmount' "$scratch/err.txt" ||
  fail "config drives: no note on the image mount: $(cat "$scratch/err.txt")"
grep -qF 'board.conf:7: mount C: words after the directory ignored, as the emulator ignores them: # the board' "$scratch/err.txt" ||
  fail "config drives: no note on the trailing comment: $(cat "$scratch/err.txt")"
grep -qF "board.conf:10: drive E not mounted: Directory $scratch/home/not-there doesn't exist." "$scratch/err.txt" ||
  fail "config drives: no note on the missing directory: $(cat "$scratch/err.txt")"
grep -qF 'board.conf:11: mount f skipped: no directory' "$scratch/err.txt" ||
  fail "config drives: no note on the bare mount: $(cat "$scratch/err.txt")"
[[ $(tail -n 3 "$scratch/err.txt") == "$summary
zonefix: the file as it was is in $board/WC30/DATA/ALLUSERS.DAT."*.bak ]] ||
  fail "config drives: summary '$(tail -n 3 "$scratch/err.txt")'"
grep -q 'zonefix:' "$scratch/out.txt" && fail "config drives: the summary went to standard output"
[[ $(tail -n 1 "$scratch/out.txt") == ╚* ]] || fail "config drives: output does not end with a screen"

# ZONEFIX_DRIVE_C wins over the config: board B is updated, the config's board A is not.
cp "$original" "$users"
cp -R "$source_dir/samples/board/c" "$scratch/b"
run_conf "$scratch/b/WC30" 'Yx' "ZONEFIX_DRIVE_C=$scratch/b" --dosbox-conf "$scratch/conf/board.conf"
[[ $status -eq 0 ]] || fail "variable wins: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$scratch/b/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "variable wins: board B not updated"
cmp -s "$users" "$original" || fail "variable wins: the config's board changed"

# Unusable configs are refused with status 2 before the screen, touching nothing.
printf '[autoexec]\nmount c\n' >"$scratch/conf/bad.conf"
printf '[autoexec]\nimgmount c disk.img\n[sdl]\nmount d /srv\n' >"$scratch/conf/none.conf"
printf '[autoexec]\nmount c D:\\dosbox\\c\n' >"$scratch/conf/windows.conf"
for refused in missing.conf bad.conf none.conf windows.conf; do
  run_conf "$board/WC30" 'Yx' "" --dosbox-conf "$scratch/conf/$refused"
  [[ $status -eq 2 ]] || fail "$refused: exit status $status, expected 2"
  [[ ! -s $scratch/out.txt ]] || fail "$refused: the screen was drawn"
  grep -qF "$refused" "$scratch/err.txt" || fail "$refused: no refusal: $(cat "$scratch/err.txt")"
  cmp -s "$users" "$original" || fail "$refused: ALLUSERS.DAT changed"
done
grep -qF "no mount line" "$scratch/err.txt" || fail "windows.conf: $(cat "$scratch/err.txt")"

# Drive C left unmapped is the host root: the board's own RODEDEZU.DAT is found in the
# working directory, C:\WC30\DATA\ALLUSERS.DAT is not, and the hint says why: the working
# directory is the board's C:\WC30, so it gives the line to paste and the mount line.
run_conf "$board/WC30" 'Yx' ""
[[ $status -eq 1 ]] || fail "unmapped C: exit status $status, expected 1"
grep -qF "UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT" "$scratch/out.txt" ||
  fail "unmapped C: not the missing-file screen"
[[ $(sed -n 1p "$scratch/err.txt") == "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT not found at /WC30/DATA/ALLUSERS.DAT; nothing written" ]] ||
  fail "unmapped C: summary $(sed -n 1p "$scratch/err.txt")"
hint=$(sed -n 2p "$scratch/err.txt")
[[ $hint == *"drive C is the host root"*"ZONEFIX_DRIVE_C="*"--dosbox-conf"* ]] ||
  fail "unmapped C: hint '$hint'"
ready=$(sed -n 3p "$scratch/err.txt")
[[ $ready == *"is C:\\WC30 of the board's configuration when drive C is $board; to run on it, paste: "* ]] ||
  fail "unmapped C: ready line '$ready'"
ready=${ready##*paste: }
[[ $ready == "ZONEFIX_DRIVE_C='$board' zonefix" ]] || fail "unmapped C: ready line '$ready'"
[[ $(sed -n 4p "$scratch/err.txt") == "zonefix: or add to the [autoexec] section of the emulator's config: mount c \"$board\"" ]] ||
  fail "unmapped C: mount line $(sed -n 4p "$scratch/err.txt")"
[[ $(wc -l <"$scratch/err.txt") -eq 4 ]] || fail "unmapped C: $(cat "$scratch/err.txt")"
# The ready line, pasted as it stands into a shell in the board's directory, runs the update.
mkdir -p "$scratch/bin" && ln -sf "$zonefix" "$scratch/bin/zonefix"
status=0
(cd "$board/WC30" && printf 'Yx' |
  env -u ZONEFIX_DRIVE_C HOME="$scratch/home" PATH="$scratch/bin:/usr/bin:/bin" bash -c "$ready" \
    >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
[[ $status -eq 0 ]] || fail "ready line: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "ready line: ALLUSERS.DAT not updated"
cp "$original" "$users"

# No hint when drive C is mapped, even though the board then lacks its user file.
mv "$users" "$scratch/aside.dat"
run_conf "$board/WC30" 'Yx' "ZONEFIX_DRIVE_C=$board"
[[ $status -eq 1 ]] || fail "mapped C: exit status $status, expected 1"
[[ $(cat "$scratch/err.txt") == "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT not found at $board/WC30/DATA/ALLUSERS.DAT; nothing written" ]] ||
  fail "mapped C: standard error: $(cat "$scratch/err.txt")"
mv "$scratch/aside.dat" "$users"

# A board set up inside the emulator names its data directory by the emulator's short name:
# the host directory UserData2024 is C:\WC30\USERDA~1 there.
cp "$original" "$users"
mv "$board/WC30/DATA" "$board/WC30/UserData2024"
python3 - "$board/WC30/RODEDEZU.DAT" 'C:\WC30\USERDA~1\' <<'PY'
import sys
path, directory = sys.argv[1], sys.argv[2].encode()
config = bytearray(open(path, "rb").read())
config[163:164 + len(directory)] = bytes([len(directory)]) + directory
open(path, "wb").write(config)
PY
printf '[autoexec]\nmount c "%s"\n' "$board" >"$scratch/conf/alias.conf"
run_conf "$board/WC30" 'Yx' "" --dosbox-conf "$scratch/conf/alias.conf"
[[ $status -eq 0 ]] || fail "short name: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$board/WC30/UserData2024/ALLUSERS.DAT" "$expected" ||
  fail "short name: ALLUSERS.DAT in UserData2024 not updated"
grep -qF 'C:\WC30\USERDA~1\ALLUSERS.DAT' "$scratch/err.txt" ||
  fail "short name: summary $(cat "$scratch/err.txt")"
echo "headless dosbox config: ok"
