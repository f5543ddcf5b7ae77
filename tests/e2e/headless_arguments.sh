#!/usr/bin/env bash
# --version and --help (-V, -h) answer at once; a failed write of an answer or of the summary
# line is reported and fails the run; every wrong command line is refused with its own line
# and the usage on standard error, exit status 2, no screen and no file touched; a value
# given after "=" reaches the run.
source "$(dirname "$0")/harness.bash"
use_sample_board

cd "$board/WC30"
version=$(ZONEFIX_DRIVE_C="$board" "$zonefix" --version </dev/null)
[[ $version == "zonefix "[0-9]* ]] || fail "--version printed '$version'"
ZONEFIX_DRIVE_C="$board" "$zonefix" --help </dev/null | grep -q '^usage: zonefix' || fail "--help"
usage=$(ZONEFIX_DRIVE_C="$board" "$zonefix" --help </dev/null | head -n 1)
[[ $("$zonefix" -h </dev/null) == "$("$zonefix" --help </dev/null)" ]] || fail "-h is not --help"
[[ $("$zonefix" -V </dev/null) == "$("$zonefix" --version </dev/null)" ]] || fail "-V is not --version"

# An answer that cannot be written: its reason on standard error, status 1.
for answer in --help -h --version -V --list-exchanges; do
  status=0
  "$zonefix" $answer </dev/null >/dev/full 2>"$scratch/err.txt" || status=$?
  [[ $status -eq 1 && $(cat "$scratch/err.txt") == "zonefix: write error: No space left on device" ]] ||
    fail "$answer to a full device: status $status, '$(cat "$scratch/err.txt")'"
done
# The summary, which follows snapshots on standard error, cannot be written: after a run that
# wrote, the status stays the run's own (status 1 would say nothing was written); after a dry
# run, which wrote nothing, 1 is the truth.
status=0
printf 'Y' | ZONEFIX_DRIVE_C="$board" "$zonefix" --no-backup >/dev/null 2>/dev/full || status=$?
[[ $status -eq 0 ]] || fail "a summary to a full device: status $status, expected 0"
cmp -s "$users" "$expected" || fail "a summary to a full device: the update was not made"
cp "$original" "$users"
status=0
printf 'Y' | ZONEFIX_DRIVE_C="$board" "$zonefix" --dry-run >/dev/null 2>/dev/full || status=$?
[[ $status -eq 1 ]] || fail "a dry run's summary to a full device: status $status, expected 1"
cmp -s "$users" "$original" || fail "a dry run's summary to a full device: the file changed"

# Each refused command line: the arguments, then "=>", then the first line on standard error.
refusals=(
  --frobnicate "=>" "zonefix: unknown option '--frobnicate'"
  --dry "=>" "zonefix: '--dry' is short for --dry-run; options are given in full"
  --dry-run=yes "=>" "zonefix: --dry-run takes no value"
  --report "=>" "zonefix: --report needs a FILE"
  --report --dry-run "=>" "zonefix: --report needs a FILE"
  --report=a.csv --report b.csv "=>" "zonefix: --report given twice"
  --report=a.csv ALLUSERS.DAT "=>" "zonefix: unexpected argument 'ALLUSERS.DAT'; zonefix takes options only"
  --report=a.csv -- --dry-run "=>" "zonefix: unexpected argument '--dry-run'; zonefix takes options only"
)
i=0
while ((i < ${#refusals[@]})); do
  arguments=()
  while [[ ${refusals[i]} != "=>" ]]; do
    arguments+=("${refusals[i]}")
    ((i += 1))
  done
  expected=${refusals[i + 1]}
  ((i += 2))
  status=0
  printf 'Y' | ZONEFIX_DRIVE_C="$board" "$zonefix" "${arguments[@]}" >"$scratch/out.txt" \
    2>"$scratch/err.txt" || status=$?
  what="'${arguments[*]}'"
  [[ $status -eq 2 ]] || fail "$what: exit status $status, expected 2"
  [[ ! -s $scratch/out.txt ]] || fail "$what: printed on standard output"
  [[ $(sed -n 1p "$scratch/err.txt") == "$expected" ]] ||
    fail "$what: first line '$(sed -n 1p "$scratch/err.txt")', expected '$expected'"
  [[ $(sed -n 2p "$scratch/err.txt") == "$usage" ]] || fail "$what: no usage line after the message"
  [[ ! -e a.csv && ! -e b.csv ]] || fail "$what: a report file was made"
  cmp -s "$users" "$original" || fail "$what: ALLUSERS.DAT changed"
done

# "--report=FILE" takes a FILE that begins with "-"; "--" after the options changes nothing.
status=0
printf 'Yx' | env -u NO_COLOR ZONEFIX_DRIVE_C="$board" PATH=/usr/bin:/bin "$zonefix" \
  --report=-moves.csv --dry-run -- >"$scratch/out.txt" 2>"$scratch/err.txt" || status=$?
[[ $status -eq 0 ]] || fail "--report=-moves.csv: exit status $status: $(cat "$scratch/err.txt")"
[[ $(head -n 1 ./-moves.csv) == Record,* ]] || fail "--report=-moves.csv: no report in ./-moves.csv"
grep -q 'Dry run -- no records were written' "$scratch/out.txt" || fail "--dry-run after --report="
cmp -s "$users" "$original" || fail "dry run: ALLUSERS.DAT changed"
echo "headless arguments: ok"
