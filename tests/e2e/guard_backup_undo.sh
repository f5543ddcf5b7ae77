#!/usr/bin/env bash
# Backups and undo with real files: the backup equals the file before the run, has its mode,
# is made only by a run that writes, and never takes a name that exists; a backup that cannot be written leaves the file untouched; --undo gives
# back the original byte for byte after a full run and after a run killed with SIGKILL at a
# random record, and after changes by the board puts back exactly the untouched records.
source "$(dirname "$0")/harness.bash"
need python3

mounted=
trap '[[ -n $mounted ]] && umount "$mounted" 2>/dev/null; end_pane; rm -rf "$scratch"' EXIT

sample="$source_dir/samples/board/c"
original="$sample/WC30/DATA/ALLUSERS.DAT"
expected="$source_dir/samples/expected/ALLUSERS.DAT"

# The backups in directory $1, oldest name first.
backups() { find "$1" -maxdepth 1 -name 'ALLUSERS.DAT.*.bak' | sort; }
# The plan in the plan file $1 beside a backup, without the backup's facts below it.
plan_part() { sed '/^$/,$d' "$1"; }

# The backup beside the file holds the file as it was before the run.
sample_copy plain
run_copy plain
[[ $status == 0 ]] || fail "backup: status $status"
cmp -s "$work/plain/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "backup: the file is not updated"
mapfile -t made < <(backups "$work/plain/WC30/DATA")
[[ ${#made[@]} == 1 ]] || fail "backup: ${#made[@]} backups made, want 1"
cmp -s "${made[0]}" "$original" || fail "backup: the backup differs from the file before the run"
[[ ${made[0]} =~ /ALLUSERS\.DAT\.[0-9]{8}-[0-9]{6}\.before-update\.bak$ ]] || fail "backup: named ${made[0]}"
plain_mode=$(stat -c %a "$work/plain/WC30/DATA/ALLUSERS.DAT")
for made_file in "${made[0]}" "${made[0]}.plan"; do
  [[ $(stat -c %a "$made_file") == "$plain_mode" ]] ||
    fail "backup: $made_file has mode $(stat -c %a "$made_file"), the file $plain_mode"
done

# A second run rewrites nothing, so it makes no backup and its summary says so.
run_copy plain
[[ $status == 0 ]] || fail "rerun: status $status"
[[ $(backups "$work/plain/WC30/DATA" | wc -l) == 1 ]] || fail "rerun: made a backup"
[[ $(tail -n 3 "$work/plain.err") == "zonefix: 37 records read, 0 rewritten in C:\WC30\DATA\ALLUSERS.DAT
zonefix: 2 numbers in other forms left alone, see --report
zonefix: no backup made: nothing was rewritten" ]] ||
  fail "rerun: summary $(tail -n 3 "$work/plain.err")"

# Taken names are passed over: every name of the next seconds exists already in --backup-dir.
sample_copy taken
mkdir "$work/keep"
now=$(date +%s)
for ((s = 0; s < 5; ++s)); do
  echo "taken $s" >"$work/keep/ALLUSERS.DAT.$(date -d "@$((now + s))" +%Y%m%d-%H%M%S).before-update.bak"
done
run_copy taken --backup-dir "$work/keep"
[[ $status == 0 ]] || fail "taken names: status $status"
for ((s = 0; s < 5; ++s)); do
  name="$work/keep/ALLUSERS.DAT.$(date -d "@$((now + s))" +%Y%m%d-%H%M%S).before-update.bak"
  [[ $(cat "$name") == "taken $s" ]] || fail "taken names: $name was overwritten"
done
mapfile -t made < <(find "$work/keep" -name '*-2.before-update.bak')
[[ ${#made[@]} == 1 ]] && cmp -s "${made[0]}" "$original" ||
  fail "taken names: no backup with a counter equal to the file before the run"
ls "$work/taken/WC30/DATA" | grep -q '\.bak$' && fail "--backup-dir: a backup was made beside the file"

# A backup that cannot be written: a missing directory is refused before the screen with one
# line; a full file system (where one can be mounted) fails the backup after the prompt. Nothing
# is written, standard error says so, status 1.
sample_copy missing
run_copy missing --backup-dir "$work/no/such/dir"
[[ $status == 1 ]] || fail "missing directory: status $status, want 1"
cmp -s "$work/missing/WC30/DATA/ALLUSERS.DAT" "$original" || fail "missing directory: the file changed"
[[ ! -s $work/missing.out ]] || fail "missing directory: a screen was drawn: $(head -c 200 "$work/missing.out")"
[[ $(cat "$work/missing.err") == "zonefix: the backup directory '$work/no/such/dir' cannot be used: No such file or directory" ]] ||
  fail "missing directory: stderr: $(cat "$work/missing.err")"
mkdir "$work/small"
if mount -t tmpfs -o size=16k tmpfs "$work/small" 2>/dev/null; then
  mounted="$work/small"
  sample_copy full
  run_copy full --backup-dir "$work/small"
  # The room is looked at before the prompt: refused there, pointing to --backup-dir.
  [[ $status == 1 ]] || fail "full disk: status $status, want 1"
  grep -qF "NO BACKUP OF ALLUSERS.DAT CAN BE MADE -- nothing done." "$work/full.out" ||
    fail "full disk: no message on the screen"
  grep -qF "OK to proceed" "$work/full.out" && fail "full disk: the prompt was shown"
  cmp -s "$work/full/WC30/DATA/ALLUSERS.DAT" "$original" || fail "full disk: the file changed"
  grep -qF "the backup of ALLUSERS.DAT does not fit in $work/small: " "$work/full.err" &&
    grep -qF "give --backup-dir DIR to make it elsewhere; nothing written" "$work/full.err" ||
    fail "full disk: stderr: $(cat "$work/full.err")"
  [[ -z $(ls -A "$work/small") ]] || fail "full disk: a partial backup was left: $(ls -A "$work/small")"
  umount "$work/small" && mounted=
else
  echo "a small tmpfs cannot be mounted here: the full-disk check is skipped"
fi

# --no-backup says so; a dry run makes none.
sample_copy none
run_copy none --no-backup
grep -qxF "zonefix: --no-backup given: no backup of ALLUSERS.DAT is made" "$work/none.err" ||
  fail "--no-backup: stderr: $(cat "$work/none.err")"
sample_copy dry
run_copy dry --dry-run
[[ -z $(backups "$work/none/WC30/DATA")$(backups "$work/dry/WC30/DATA") ]] ||
  fail "--no-backup or --dry-run made a backup"

# Undo after a full run gives the original back; a second undo changes nothing.
backup=$(backups "$work/plain/WC30/DATA")
run_copy plain --undo "$backup" --backup-dir "$work/plain-undo-keep"
[[ $status == 1 ]] || fail "undo into a missing backup directory: status $status, want 1"
cmp -s "$work/plain/WC30/DATA/ALLUSERS.DAT" "$expected" || fail "undo with a failed backup wrote"
run_copy plain --undo "$backup"
[[ $status == 0 ]] || fail "undo: status $status"
cmp -s "$work/plain/WC30/DATA/ALLUSERS.DAT" "$original" || fail "undo: the original is not back"
grep -qF "Telephone Area Codes Restored" "$work/plain.out" || fail "undo: no closing message"
# The counts add up to the screen's 37 records read and 21 fixed; 3 records are not shown.
grep -qxF "zonefix: undo: of 37 records read, 21 put back, 0 left alone, 16 not changed by the update; of 3 records not shown (passed over or without a name), 0 put back, 0 left alone" \
  "$work/plain.err" || fail "undo: $(cat "$work/plain.err")"
grep -qaF "Records Fixed: 21" "$work/plain.out" || fail "undo: the screen does not count 21 fixed"
[[ $(backups "$work/plain/WC30/DATA" | wc -l) == 2 ]] || fail "undo: made no backup of its own"
# The second undo: the backup holds the file as it is now, so there is nothing to put back.
run_copy plain --undo "$backup"
[[ $status == 1 ]] || fail "second undo: status $status, want 1"
cmp -s "$work/plain/WC30/DATA/ALLUSERS.DAT" "$original" || fail "second undo changed the file"
grep -qF "undo: of 37 records read, 0 put back, 21 left alone, 16 not changed" "$work/plain.err" ||
  fail "second undo: $(cat "$work/plain.err")"
grep -qxF "zonefix: nothing to put back: $backup holds ALLUSERS.DAT as it is now" "$work/plain.err" ||
  fail "second undo: stderr: $(cat "$work/plain.err")"
grep -qF "NOTHING TO PUT BACK: ALLUSERS.DAT IS AS IN THE BACKUP -- nothing done." "$work/plain.out" ||
  fail "second undo: not said on the screen"
[[ $(backups "$work/plain/WC30/DATA" | wc -l) == 2 ]] || fail "second undo: made a backup"

# A backup made under a plan has the plan beside it; the undo holds to it: without --plan it
# is refused (status 2, nothing written), with the same plan it gives the original back.
sample_copy planned
"$zonefix" --list-exchanges | sed '/^exchanges/{x;/./{x;d};x;h}' >"$work/part.plan"
run_copy planned --plan "$work/part.plan"
[[ $status == 0 ]] || fail "plan: status $status: $(cat "$work/planned.err")"
planned_users="$work/planned/WC30/DATA/ALLUSERS.DAT"
cmp -s "$planned_users" "$original" && fail "plan: the made-up plan moved nothing"
cmp -s "$planned_users" "$expected" && fail "plan: the made-up plan moved as the built-in one"
backup=$(backups "$work/planned/WC30/DATA")
"$zonefix" --list-exchanges --plan "$work/part.plan" | cmp -s - <(plan_part "$backup.plan") ||
  fail "plan: $backup.plan does not hold the plan"
grep -qxF "zonefix: the file as it was is in $backup" "$work/planned.err" ||
  fail "plan: the summary does not name the backup: $(tail -1 "$work/planned.err")"
cp "$planned_users" "$work/planned.after"
run_copy planned --undo "$backup"
[[ $status == 2 ]] || fail "undo under another plan: status $status, want 2"
grep -qF "zonefix: $backup was made under the plan 714 -> 909 (10 exchanges), not the plan in force, 714 -> 909 (210 exchanges, built in); give the same plan with --plan" \
  "$work/planned.err" || fail "undo under another plan: stderr: $(cat "$work/planned.err")"
cmp -s "$planned_users" "$work/planned.after" || fail "undo under another plan wrote"
run_copy planned --undo "$backup" --plan "$backup.plan"
[[ $status == 0 ]] || fail "undo under the same plan: status $status: $(cat "$work/planned.err")"
cmp -s "$planned_users" "$original" || fail "undo under the same plan: the original is not back"
# A backup copied by hand, without its plan: refused before anything is written; with
# --assume-plan the undo goes on with the plan in force, and finds the file as the copy holds it.
cp "$backup" "$work/copied.bak"
run_copy planned --undo "$work/copied.bak"
[[ $status == 2 ]] || fail "undo of a copied backup: status $status, want 2"
grep -qF "zonefix: $work/copied.bak has no $work/copied.bak.plan beside it" "$work/planned.err" &&
  grep -qF "give --assume-plan" "$work/planned.err" ||
  fail "undo of a copied backup: stderr: $(cat "$work/planned.err")"
run_copy planned --undo "$work/copied.bak" --assume-plan
[[ $status == 1 ]] || fail "undo of a copied backup: status $status, want 1"
grep -qF "; --assume-plan given: undoing with the plan in force" "$work/planned.err" ||
  fail "undo of a copied backup: stderr: $(cat "$work/planned.err")"
grep -qxF "zonefix: nothing to put back: $work/copied.bak holds ALLUSERS.DAT as it is now" \
  "$work/planned.err" || fail "undo of a copied backup: stderr: $(cat "$work/planned.err")"

# Undo after the board changed some records: a phone edited, a name changed, a user appended.
sample_copy changed
run_copy changed
backup=$(backups "$work/changed/WC30/DATA")
python3 - "$work/changed/WC30/DATA/ALLUSERS.DAT" "$work/changed.want" "$original" <<'PY'
import sys
path, want_path, original_path = sys.argv[1:]
data = bytearray(open(path, "rb").read())
original = open(original_path, "rb").read()
length = data[12] | data[13] << 8
def record(n):
    return slice(n * length, (n + 1) * length)
def moved(n):
    return data[record(n)] != original[record(n)]
moved_records = [n for n in range(1, len(data) // length) if moved(n)]
edited, renamed = moved_records[0], moved_records[1]
data[edited * length + 77 : edited * length + 91] = b"909-555-0000  "
data[renamed * length + 5] ^= 0x20  # one letter of the name in the other case
appended = bytearray(data[record(edited)])
appended[5:5 + 6] = b"NEWBIE"
data += appended
open(path, "wb").write(data)
# Every record but the edited, the renamed and the appended one goes back to the original.
want = bytearray(original) + appended
want[record(edited)] = data[record(edited)]
want[record(renamed)] = data[record(renamed)]
open(want_path, "wb").write(want)

PY
run_copy changed --undo "$backup" --report "$work/undo.csv"
[[ $status == 0 ]] || fail "undo after changes: status $status"
cmp -s "$work/changed/WC30/DATA/ALLUSERS.DAT" "$work/changed.want" ||
  fail "undo after changes: not exactly the untouched records put back"
for reason in "phone changed since the update" "name changed since the update" "not in the backup"; do
  grep -qF "left alone: $reason" "$work/changed.err" || fail "undo after changes: stderr lacks '$reason'"
  grep -qF ",left alone: $reason" "$work/undo.csv" || fail "undo after changes: report lacks '$reason'"
done
grep -qF "undo: of 38 records read, 19 put back, 3 left alone, 16 not changed" "$work/changed.err" ||
  fail "undo after changes: $(tail -1 "$work/changed.err")"

# A run killed with SIGKILL at a random record: undo with its backup restores the original.
python3 "$source_dir/bench/make_board.py" "$work/big" --records 20000 --length 1024 >/dev/null
mkfifo "$work/keys"
killed_ok=
for attempt in 1 2 3 4 5; do
  rm -rf "$work/killed" && cp -R "$work/big" "$work/killed"
  (cd "$work/killed" && exec env --default-signal ZONEFIX_DRIVE_C="$work/killed" "$zonefix" \
    <"$work/keys" >"$work/killed.out" 2>&1) &
  pid=$!
  exec 3>"$work/keys"
  printf Y >&3
  # Only once the in-use check is behind it may this script open the file to compare it:
  # the check would see cmp holding it and refuse the run.
  for _ in $(seq 1000); do
    grep -qF "OK to proceed" "$work/killed.out" && break
    sleep 0.005
  done
  # Waits for the first rewritten record, then a random while more.
  for _ in $(seq 5000); do
    cmp -s "$work/killed/DATA/ALLUSERS.DAT" "$work/big/DATA/ALLUSERS.DAT" || break
    sleep 0.002
  done
  sleep "0.0$((RANDOM % 10))"
  kill -KILL "$pid" 2>/dev/null
  exec 3>&-
  wait "$pid" 2>/dev/null
  users="$work/killed/DATA/ALLUSERS.DAT"
  cmp -s "$users" "$work/big/DATA/ALLUSERS.DAT" && continue  # killed before the first write
  backup=$(backups "$work/killed/DATA")
  [[ -n $backup ]] || { fail "SIGKILL: no backup left"; break; }
  cmp -s "$backup" "$work/big/DATA/ALLUSERS.DAT" || fail "SIGKILL: the backup differs from the file before the run"
  (cd "$work/killed" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/killed" "$zonefix" --undo "$backup" \
    --no-backup >/dev/null 2>"$work/killed.err") || fail "SIGKILL: the undo failed"
  cmp -s "$users" "$work/big/DATA/ALLUSERS.DAT" || fail "SIGKILL: undo did not give back the original"
  echo "SIGKILL on attempt $attempt: $(tail -1 "$work/killed.err")"
  killed_ok=1
  break
done
[[ -n $killed_ok ]] || fail "SIGKILL never landed after the first write"

finish
