#!/usr/bin/env bash
# Split plans from the outside: --list-exchanges against the list of the built-in split and
# the manual page, the round trip --list-exchanges -> --plan on the sample board, a made-up
# split run against an expected file computed here, and refused plans that touch nothing.
source "$(dirname "$0")/harness.bash"
use_sample_board


# The plan lines of a plan text on standard input: comments and blank lines left out.
plan_lines() {
  grep -v -e '^#' -e '^$'
}

# --- The built-in split, written out as ranges apart from the program.
python3 - >"$scratch/independent.txt" <<'PY'
ranges = """242-247 272-279 335-338 343 350-360 369-371 381-384 386-387 391-399 421-425 431
460-467 469 483 485 487 584-585 590-599 602 620-629 652-659 672 674 676-679 681-689 694-695
697-699 710 734-737 763 765-767 769 780-785 787-795 797-798 820 822-825 829 845 849 860-862
864-869 872-878 880-889 899 920 922-931 940-949 980-989""".split()
moved = []
for item in ranges:
    first, _, last = item.partition("-")
    moved += range(int(first), int(last or first) + 1)
assert len(moved) == 210
print("old 714\nnew 909")
for i in range(0, len(moved), 10):
    print("exchanges " + " ".join("%03d" % e for e in moved[i:i + 10]))
PY
run_board '' --list-exchanges
[[ $status -eq 0 ]] || fail "--list-exchanges: exit status $status"
[[ -s $scratch/err.txt ]] && fail "--list-exchanges wrote to standard error: $(cat "$scratch/err.txt")"
cp "$scratch/out.txt" "$scratch/split.plan"
diff <(plan_lines <"$scratch/split.plan") "$scratch/independent.txt" >&2 ||
  fail "--list-exchanges differs from the built-in split"
grep -q "telephone company's notice" "$scratch/split.plan" || fail "the template lacks its note"
cmp -s "$users" "$original" || fail "--list-exchanges touched ALLUSERS.DAT"

# The manual page lists the same plan between its markers.
manual=$(sed -n '/^\.\\" built-in plan begins$/,/^\.\\" built-in plan ends$/p' \
  "$source_dir/doc/zonefix.1" | grep -v '^\.')
diff <(echo "$manual") "$scratch/independent.txt" >&2 ||
  fail "the manual's list of exchanges differs from --list-exchanges"

# --- The round trip: the listed plan given back makes the very run of no plan.
run_board 'Yx'
[[ $status -eq 0 ]] || fail "run without a plan: exit status $status"
cp "$scratch/out.txt" "$scratch/screens-without-plan.txt"
cp "$original" "$users"
run_board 'Yx' --plan "$scratch/split.plan"
[[ $status -eq 0 ]] || fail "run with the listed plan: exit status $status ($(cat "$scratch/err.txt"))"
cmp -s "$users" "$expected" || fail "the listed plan gives another ALLUSERS.DAT"
cmp -s "$scratch/out.txt" "$scratch/screens-without-plan.txt" ||
  fail "the listed plan gives other screens"

# --- A made-up split: old 555, new 556. The board is the sample with its 714 phones made 555
# in every other record, so that 714 numbers of listed exchanges stay as they are.
cat >"$scratch/made-up.plan" <<'PLAN'
# A made-up split for the test
old 555
new 556

exchanges 242 381   620-629
	exchanges 682 737 822 980-989
PLAN
python3 - "$original" "$users" "$scratch/made-up.expected" <<'PY'
import struct, sys

source, board, expected = sys.argv[1:]
data = bytearray(open(source, "rb").read())
length = struct.unpack_from("<H", data, 12)[0]
moved = {242, 381, 682, 737, 822} | set(range(620, 630)) | set(range(980, 990))
PHONES = (76, 92)  # offsets of the length bytes of the voice and data phone
for number in range(1, len(data) // length):
    at = number * length
    for offset in PHONES:
        if number % 2 == 0 and data[at + offset] <= 14 and data[at + offset + 1:at + offset + 4] == b"714":
            data[at + offset + 1:at + offset + 4] = b"555"
open(board, "wb").write(data)

# The update as the manual says it: a record in use (leading value 0) with a name moves each
# phone of at most 14 characters that starts with 555 and whose characters 5 to 7 are a moved
# exchange; when one moves, both 14-byte text areas are written as text plus blanks.
for number in range(1, len(data) // length):
    at = number * length
    record = data[at:at + length]
    if struct.unpack_from("<I", record, 0)[0] != 0 or record[4] == 0:
        continue
    areas, any_moved = [], False
    for offset in PHONES:
        size = record[offset]
        text = bytes(record[offset + 1:offset + 1 + size]) if size <= 14 else None
        if text is not None:
            exchange = text[4:7]
            if text[:3] == b"555" and exchange.isdigit() and len(exchange) == 3 and int(exchange) in moved:
                text, any_moved = b"556" + text[3:], True
        areas.append((offset, text))
    if any_moved:
        for offset, text in areas:
            if text is not None:
                data[at + offset + 1:at + offset + 15] = text.ljust(14, b" ")
open(expected, "wb").write(data)
PY
cmp -s "$users" "$scratch/made-up.expected" && fail "the made-up board needs no change; the test proves nothing"
run_board 'Yx' --plan "$scratch/made-up.plan"
[[ $status -eq 0 ]] || fail "made-up plan: exit status $status ($(cat "$scratch/err.txt"))"
cmp "$users" "$scratch/made-up.expected" >&2 || fail "made-up plan: ALLUSERS.DAT differs from the expected file"
prompt=$(snapshot_with 'OK to proceed')
for line in 'Area code 555 becomes 556 for 25 exchanges' 'Telephone Area Code Updater: 555 = 555/556' \
  'Original Area Code: 555' 'Creating Area Code: 556'; do
  grep -qF "$line" <<<"$prompt" || fail "the prompt screen lacks '$line'"
done
grep -q '714' <<<"$prompt" && fail "the prompt screen still names 714"
run_board '' --plan "$scratch/made-up.plan" --list-exchanges
[[ $status -eq 0 ]] || fail "--list-exchanges with a plan: exit status $status"
diff <(plan_lines <"$scratch/out.txt") - >&2 <<'LIST' || fail "--list-exchanges does not print the plan in force"
old 555
new 556
exchanges 242 381 620 621 622 623 624 625 626 627
exchanges 628 629 682 737 822 980 981 982 983 984
exchanges 985 986 987 988 989
LIST

# --- Refused plans: one line naming the file and what is wrong, exit 2, nothing touched.
cp "$original" "$users"
printf 'old 555\nnew 556\nexchanges 201 201\n' >"$scratch/twice.plan"
while IFS='|' read -r plan message; do
  run_board 'Yx' --report "$scratch/report.csv" --plan "$plan"
  [[ $status -eq 2 ]] || fail "plan $plan: exit status $status, expected 2"
  [[ -s $scratch/out.txt ]] && fail "plan $plan: something was drawn"
  [[ $(wc -l <"$scratch/err.txt") -eq 1 ]] || fail "plan $plan: not one line on standard error"
  grep -qF "$message" "$scratch/err.txt" || fail "plan $plan: '$(cat "$scratch/err.txt")' lacks '$message'"
  [[ -e $scratch/report.csv ]] && fail "plan $plan: the report file was created"
  cmp -s "$users" "$original" || fail "plan $plan: ALLUSERS.DAT was touched"
done <<CASES
$scratch/twice.plan|zonefix: $scratch/twice.plan:3: exchange 201 is given twice
$scratch/none.plan|zonefix: cannot read plan file '$scratch/none.plan': No such file or directory
CASES
echo "headless plan: ok"
