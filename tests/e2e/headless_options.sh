#!/usr/bin/env bash
# --dry-run and --report on the sample board, headless: a dry run leaves the board as it was
# and shows the counts of the real run that follows; the report of the real run lists exactly
# the records that changed, and the one whose phones are in other forms; an existing report
# file is refused before anything happens.
source "$(dirname "$0")/harness.bash"
use_sample_board
need python3

# The counters of the closing snapshot that holds `$1`.
counts_at() {
  snapshot_with "$1" | grep -oE 'Records (Fixed|  Read): [0-9]+'
}

# Record numbers listed in report `$1` as moved, in file order.
reported_records() {
  tail -n +2 "$1" | grep $',moved\r$' | cut -d, -f1
}

run_board 'Yx' --dry-run --report "$scratch/dry.csv"
[[ $status -eq 0 ]] || fail "dry run: exit status $status, expected 0"
cmp -s "$users" "$original" || fail "dry run changed ALLUSERS.DAT"
dry_counts=$(counts_at "Dry run -- no records were written")
[[ -n $dry_counts ]] || fail "dry run: no closing snapshot with the dry-run message"
grep -q 'Telephone Area Codes Updated' "$scratch/out.txt" && fail "dry run claims an update"

run_board 'Yx' --report "$scratch/real.csv"
[[ $status -eq 0 ]] || fail "real run: exit status $status"
cmp -s "$users" "$expected" || fail "real run: ALLUSERS.DAT differs from the expected file"
real_counts=$(counts_at "Telephone Area Codes Updated")
[[ $dry_counts == "$real_counts" ]] ||
  fail "dry run showed '$dry_counts', the real run '$real_counts'"
grep -q 'Records Fixed: 21' <<<"$real_counts" || fail "real run: '$real_counts'"

# The report: a header, then one CRLF line per record that changed or is listed, in record
# order; the summary counts the phones in other forms.
[[ $(head -n 1 "$scratch/real.csv") == $'Record,Name,City,Voice before,Voice after,Data before,Data after,Outcome\r' ]] ||
  fail "report header: $(head -n 1 "$scratch/real.csv")"
[[ $(grep -c $'\r$' "$scratch/real.csv") -eq $(wc -l <"$scratch/real.csv") ]] ||
  fail "report lines do not all end in CR LF"
[[ $(reported_records "$scratch/real.csv") == "$(changed_records "$original" "$users")" ]] ||
  fail "report lists $(reported_records "$scratch/real.csv" | tr '\n' ' ')"
cmp -s "$scratch/dry.csv" "$scratch/real.csv" || fail "dry-run report differs from the real one"
grep -qx $'4,Jürgen Müller,"Ontario, CA",714-241-8800,714-241-8800,714-989-0400,909-989-0400,moved\r' \
  "$scratch/real.csv" || fail "report line of record 4 (UTF-8, quoting)"
other_forms=$'11,Irma Peña,"Corona, CA",(714) 737-2020,(714) 737-2020,7147372021,7147372021,'
other_forms+=$'voice: left alone: not in the 714-NNN-NNNN form / data: left alone: not in the 714-NNN-NNNN form\r'
grep -qxF "$other_forms" "$scratch/real.csv" || fail "report line of record 11 (other forms)"
[[ $(grep -vc $',moved\r$' "$scratch/real.csv") -eq 2 ]] || fail "report lists more than record 11"
[[ $(tail -n 3 "$scratch/err.txt") == "zonefix: 37 records read, 21 rewritten in C:\WC30\DATA\ALLUSERS.DAT
zonefix: 2 numbers in other forms left alone, see --report
zonefix: the file as it was is in "*.bak ]] || fail "summary: $(tail -n 3 "$scratch/err.txt")"
# The README shows these lines as the sample run leaves them, but for the backup's path.
readme_lines=$(grep -m 1 -A 2 '^zonefix: 37 records read' "$source_dir/README.md")
[[ $(head -n 2 <<<"$readme_lines") == "$(tail -n 3 "$scratch/err.txt" | head -n 2)" &&
  $(tail -n 1 <<<"$readme_lines") == "zonefix: the file as it was is in /"*/ALLUSERS.DAT.*.bak ]] ||
  fail "the README's summary lines:"$'\n'"$readme_lines"

# An existing report file is refused before the screen or the board is touched.
cp "$original" "$users"
echo keep >"$scratch/taken.csv"
run_board 'Yx' --report "$scratch/taken.csv"
[[ $status -eq 1 ]] || fail "existing report: exit status $status, expected 1"
[[ ! -s $scratch/out.txt ]] || fail "existing report: the screen was drawn"
grep -q "already exists" "$scratch/err.txt" || fail "existing report: '$(cat "$scratch/err.txt")'"
[[ $(cat "$scratch/taken.csv") == keep ]] || fail "existing report file was changed"
cmp -s "$users" "$original" || fail "existing report: ALLUSERS.DAT changed"

run_board 'Yx' --report
[[ $status -eq 2 ]] || fail "--report without FILE: exit status $status, expected 2"
grep -q 'usage: zonefix' "$scratch/err.txt" || fail "--report without FILE: no usage"
cmp -s "$users" "$original" || fail "--report without FILE: ALLUSERS.DAT changed"
# A backup directory of 90 characters: the backup's path has a line of its own, and every
# line with the counts fits 80 columns, the first in the form scripts read.
cp "$original" "$users"
long="$scratch/$(printf 'b%.0s' $(seq $((89 - ${#scratch}))))"
mkdir "$long"
((${#long} == 90)) || fail "long backup directory: ${#long} characters"
run_board 'Yx' --backup-dir "$long"
[[ $status -eq 0 ]] || fail "long backup directory: exit status $status"
# The summary's lines, after the one naming the user file before the prompt.
mapfile -t lines < <(grep '^zonefix: ' "$scratch/err.txt" | grep -v '^zonefix: ALLUSERS.DAT is /')
[[ ${lines[0]} == "zonefix: 37 records read, 21 rewritten in C:\WC30\DATA\ALLUSERS.DAT" ]] ||
  fail "long backup directory: first line '${lines[0]}'"
[[ ${lines[-1]} == "zonefix: the file as it was is in $long/ALLUSERS.DAT."*.bak ]] ||
  fail "long backup directory: last line '${lines[-1]}'"
for line in "${lines[@]:0:${#lines[@]}-1}"; do
  ((${#line} <= 80)) || fail "long backup directory: a line of ${#line} columns: $line"
done
echo "headless options: ok"
