#!/usr/bin/env bash
# With no drive variable and no --dosbox-conf, the drives come from the emulator's own config
# in each of its places (HOME and XDG_CONFIG_HOME set here): the one whose drive C holds the
# working directory, named on standard error. Configs that disagree are refused before the
# screen; a variable wins over them; "~" is expanded in an option and a variable, a drive
# variable with a small letter is taken with a note, --dosbox-conf is read as often as given.
# A copy of a board whose config names the live board's data directory: the prompt names the
# live file and warns, and Enter answers N.
source "$(dirname "$0")/harness.bash"

dos="$scratch/dos"
mkdir -p "$dos"
cp -R "$source_dir/samples/board/c/WC30" "$dos/WC30"
users="$dos/WC30/DATA/ALLUSERS.DAT"
original="$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"

# Runs zonefix in directory $1 with keys $2, no drive variable and no XDG_CONFIG_HOME unless
# given as VAR=value in the arguments before "--"; the rest are zonefix's.
run_in() {
  local directory=$1 keys=$2
  shift 2
  local variables=()
  while (($#)) && [[ $1 != -- ]]; do variables+=("$1") && shift; done
  (($#)) && shift
  status=0
  (cd "$directory" && printf '%b' "$keys" |
    env -u ZONEFIX_DRIVE_C -u XDG_CONFIG_HOME PATH=/usr/bin:/bin "${variables[@]}" \
      "$zonefix" "$@" >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
}

# Writes a config at $1 whose [autoexec] section mounts drive C at $2 on its line 3.
config() {
  mkdir -p "$(dirname "$1")"
  printf '[sdl]\n[autoexec]\nmount c "%s"\n' "$2" >"$1"
}

# Checks that the run updated the board and named config $1 ("~/..." as shown) as the place
# of drive C; puts the file back.
expect_updated_from() {
  [[ $status -eq 0 ]] || fail "$1: exit status $status: $(cat "$scratch/err.txt")"
  cmp -s "$users" "$expected" || fail "$1: ALLUSERS.DAT not updated"
  grep -qxF "zonefix: drives from $1: C: = $dos (line 3)" "$scratch/err.txt" ||
    fail "$1: no drives line: $(cat "$scratch/err.txt")"
  cp "$original" "$users"
}

# Each emulator's default config in its place maps the drives with no setting.
places=(
  "$HOME/.dosbox/dosbox-0.74-3.conf|~/.dosbox/dosbox-0.74-3.conf"
  "$scratch/xdg/dosbox/dosbox-staging.conf|$scratch/xdg/dosbox/dosbox-staging.conf"
  "$HOME/.config/dosbox/dosbox-staging.conf|~/.config/dosbox/dosbox-staging.conf"
  "$HOME/.var/app/io.github.dosbox-staging/config/dosbox/dosbox-staging.conf|~/.var/app/io.github.dosbox-staging/config/dosbox/dosbox-staging.conf"
  "$HOME/.config/dosbox-x/dosbox-x.conf|~/.config/dosbox-x/dosbox-x.conf"
  "$HOME/.config/dosbox-x/dosbox-x-2024.03.01.conf|~/.config/dosbox-x/dosbox-x-2024.03.01.conf"
  "$HOME/.var/app/com.dosbox_x.DOSBox-X/config/dosbox-x/dosbox-x.conf|~/.var/app/com.dosbox_x.DOSBox-X/config/dosbox-x/dosbox-x.conf"
  "$dos/WC30/dosbox.conf|$dos/WC30/dosbox.conf"
)
for place in "${places[@]}"; do
  file=${place%%|*}
  config "$file" "$dos"
  run_in "$dos/WC30" 'Yx' XDG_CONFIG_HOME="$scratch/xdg"
  expect_updated_from "${place##*|}"
  rm "$file"
done

# Of DOSBox's versioned configs only the newest is read: the older one, which would hold the
# working directory too at another root, would make the run refuse.
config "$HOME/.dosbox/dosbox-0.74.conf" "$scratch"
config "$HOME/.dosbox/dosbox-0.74-3.conf" "$dos"
run_in "$dos/WC30" 'Yx'
expect_updated_from "~/.dosbox/dosbox-0.74-3.conf"
rm "$HOME/.dosbox/dosbox-0.74.conf"

# Two configs that hold the working directory at different roots are refused before the
# screen, naming each file and its mount line; nothing is written.
config "$HOME/.config/dosbox/dosbox-staging.conf" "$scratch"
run_in "$dos/WC30" 'Yx'
[[ $status -eq 1 ]] || fail "disagreeing configs: exit status $status"
[[ ! -s $scratch/out.txt ]] || fail "disagreeing configs: the screen was drawn"
cmp -s "$users" "$original" || fail "disagreeing configs: ALLUSERS.DAT changed"
grep -qF "map the drives differently" "$scratch/err.txt" || fail "disagreeing configs: $(cat "$scratch/err.txt")"
grep -qxF "zonefix:   ~/.dosbox/dosbox-0.74-3.conf line 3: mount c \"$dos\"" "$scratch/err.txt" ||
  fail "disagreeing configs: the first is not named: $(cat "$scratch/err.txt")"
grep -qxF "zonefix:   ~/.config/dosbox/dosbox-staging.conf line 3: mount c \"$scratch\"" "$scratch/err.txt" ||
  fail "disagreeing configs: the second is not named: $(cat "$scratch/err.txt")"

# A variable wins, and no default config is read: board B is updated, not the configs' board.
mkdir -p "$scratch/b" && cp -R "$source_dir/samples/board/c/WC30" "$scratch/b/WC30"
run_in "$scratch/b/WC30" 'Yx' ZONEFIX_DRIVE_C="$scratch/b"
[[ $status -eq 0 ]] || fail "variable wins: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$scratch/b/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "variable wins: board B not updated"
grep -qF "drives from" "$scratch/err.txt" && fail "variable wins: a config was read"
cp "$original" "$scratch/b/WC30/DATA/ALLUSERS.DAT"

# "~" in a drive variable and a small letter in its name, as from crontab: taken, with a note.
run_in "$dos/WC30" 'Yx' ZONEFIX_DRIVE_c="~/../dos"
[[ $status -eq 0 ]] || fail "small letter: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "small letter: ALLUSERS.DAT not updated"
grep -qF "ZONEFIX_DRIVE_c taken as ZONEFIX_DRIVE_C" "$scratch/err.txt" ||
  fail "small letter: no note: $(cat "$scratch/err.txt")"
cp "$original" "$users"
rm -r "$HOME/.dosbox" "$HOME/.config"

# A config that holds the working directory nowhere is named with why it was not taken; the
# run goes on with drive C the host root.
config "$HOME/.dosbox/dosbox-0.74-3.conf" "$scratch/b"
run_in "$dos/WC30" 'Yx'
[[ $status -eq 1 ]] || fail "config elsewhere: exit status $status"
grep -qxF "zonefix:   ~/.dosbox/dosbox-0.74-3.conf mounts drive C at $scratch/b (line 3)" "$scratch/err.txt" ||
  fail "config elsewhere: $(cat "$scratch/err.txt")"
cmp -s "$users" "$original" || fail "config elsewhere: ALLUSERS.DAT changed"

# --dosbox-conf given twice, "~" in its value after "=": read in order, the first mount of a
# letter kept.
config "$HOME/conf/a.conf" "$dos"
config "$HOME/conf/b.conf" "$scratch/b"
printf '[autoexec]\nmount d "%s"\n' "$scratch/b" >>"$HOME/conf/b.conf"
run_in "$dos/WC30" 'Yx' -- --dosbox-conf=~/conf/a.conf --dosbox-conf=~/conf/b.conf
[[ $status -eq 0 ]] || fail "two configs: exit status $status: $(cat "$scratch/err.txt")"
cmp -s "$users" "$expected" || fail "two configs: ALLUSERS.DAT not updated"
grep -qxF "zonefix: drives from ~/conf/a.conf: C: = $dos (line 3); from ~/conf/b.conf: D: = $scratch/b (line 5)" \
  "$scratch/err.txt" || fail "two configs: $(cat "$scratch/err.txt")"
grep -qF "b.conf:3: drive C is already mounted by $HOME/conf/a.conf line 3" "$scratch/err.txt" ||
  fail "two configs: no note on the second C: $(cat "$scratch/err.txt")"
cp "$original" "$users"

# A copy of the board whose RODEDEZU.DAT still names C:\WC30\DATA\: the prompt names the live
# board's file, warns, and Enter answers N; nothing is written.
cp -R "$dos/WC30" "$dos/TEST"
run_in "$dos/TEST" '\r' ZONEFIX_DRIVE_C="$dos"
[[ $status -eq 1 ]] || fail "copy: Enter went on (status $status)"
cmp -s "$users" "$original" || fail "copy: the live ALLUSERS.DAT changed"
prompt=$(awk 'BEGIN { RS = "\n\f\n" } index($0, "OK to proceed") { print; exit }' "$scratch/out.txt")
[[ $(sed -n 17p <<<"$prompt") == "$(centred_row "User file: $users, 40 records")" ]] ||
  fail "copy: row 17 '$(sed -n 17p <<<"$prompt")'"
[[ $(sed -n 19p <<<"$prompt") == "$(centred_row "WARNING: ALLUSERS.DAT is outside the board -- Enter answers N")" ]] ||
  fail "copy: row 19 '$(sed -n 19p <<<"$prompt")'"
grep -qF "zonefix: ALLUSERS.DAT is $users (40 records); it lies outside $dos/TEST, where RODEDEZU.DAT was found" \
  "$scratch/err.txt" || fail "copy: standard error $(cat "$scratch/err.txt")"
grep -qF "CANCELLED AT OPERATOR'S REQUEST" "$scratch/out.txt" || fail "copy: no cancel"
# Y still goes on.
run_in "$dos/TEST" 'Yx' ZONEFIX_DRIVE_C="$dos"
[[ $status -eq 0 ]] || fail "copy, Y: exit status $status"
cmp -s "$users" "$expected" || fail "copy, Y: the live ALLUSERS.DAT not updated"
finish
