#!/usr/bin/env bash
# --any-form on the sample board, headless: a dry run lists what it will move (record 11's two
# phones, in other forms) and leaves the board as it was; the real run changes the expected
# file in those two phones alone, keeping their forms, and writes the rule beside its backup;
# --undo without the option takes the rule from there and gives back the original byte for
# byte; the plan beside the backup, given with --plan, asks for the same rule.
source "$(dirname "$0")/harness.bash"
use_sample_board
need python3

any_form_line=$'11,Irma Peña,"Corona, CA",(714) 737-2020,(909) 737-2020,7147372021,9097372021,'
any_form_line+=$'voice: moved in its own form / data: moved in its own form\r'
summary_part=$'\nzonefix: 2 numbers in other forms moved, see --report'
# Whether file $1 holds the text $2, line ends included.
holds() { [[ $(<"$1") == *"$2"* ]]; }

[[ $("$zonefix" --any-form --list-exchanges | tail -n 1) == "rule any-form" ]] ||
  fail "--list-exchanges: the rule line is missing"
"$zonefix" --list-exchanges | grep -q '^rule' && fail "--list-exchanges: a rule line without --any-form"

run_board 'Yx' --any-form --dry-run --report "$scratch/dry.csv"
[[ $status -eq 0 ]] || fail "dry run: exit status $status"
cmp -s "$users" "$original" || fail "dry run changed ALLUSERS.DAT"
grep -qxF "$any_form_line" "$scratch/dry.csv" || fail "dry run: report line of record 11"
holds "$scratch/err.txt" "22 to rewrite in C:\\WC30\\DATA\\ALLUSERS.DAT$summary_part" ||
  fail "dry run: summary $(tail -n 1 "$scratch/err.txt")"

run_board 'Yx' --any-form --backup-dir "$scratch" --report "$scratch/real.csv"
[[ $status -eq 0 ]] || fail "real run: exit status $status"
cmp -s "$scratch/dry.csv" "$scratch/real.csv" || fail "the dry run's report differs from the real one's"
holds "$scratch/err.txt" "22 rewritten in C:\\WC30\\DATA\\ALLUSERS.DAT$summary_part"$'\nzonefix: the file as it was' ||
  fail "real run: summary $(tail -n 1 "$scratch/err.txt")"
# The expected file of the positional rule, with record 11's phones moved in their forms.
python3 - "$expected" "$users" <<'PY' || fail "real run: ALLUSERS.DAT is not the expected file with record 11 moved"
import struct, sys
expected = bytearray(open(sys.argv[1], "rb").read())
length = struct.unpack_from("<H", expected, 12)[0]
at = 11 * length
expected[at + 77:at + 91] = b"(909) 737-2020"
expected[at + 93:at + 107] = b"9097372021    "
sys.exit(0 if bytes(expected) == open(sys.argv[2], "rb").read() else 1)
PY
backup=$(find "$scratch" -maxdepth 1 -name 'ALLUSERS.DAT.*.bak')
[[ -f $backup ]] || fail "real run: no backup in $scratch"
grep -qx "rule any-form" "$backup.plan" || fail "the plan beside the backup has no rule line"

# The undo takes the rule from the plan beside the backup.
run_board 'Yx' --no-backup --undo "$backup"
[[ $status -eq 0 ]] || fail "undo: exit status $status"
cmp -s "$users" "$original" || fail "undo: ALLUSERS.DAT is not the original"
grep -q 'undo: of 37 records read, 22 put back, 0 left alone' "$scratch/err.txt" ||
  fail "undo: $(grep 'undo:' "$scratch/err.txt")"

# The plan file's rule line counts as --any-form.
run_board 'Yx' --dry-run --plan "$backup.plan"
[[ $status -eq 0 ]] || fail "--plan with a rule line: exit status $status"
holds "$scratch/err.txt" "22 to rewrite in C:\\WC30\\DATA\\ALLUSERS.DAT$summary_part" ||
  fail "--plan with a rule line: summary $(tail -n 1 "$scratch/err.txt")"
echo "headless any-form: ok"
