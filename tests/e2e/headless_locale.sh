#!/usr/bin/env bash
# The locale's character set in the snapshots: under the POSIX locale (LC_ALL=C, LANG=C alone,
# LC_CTYPE=POSIX) they hold no byte above 127, the frame drawn with + = |, a name's ü shown as
# ?; under a UTF-8 locale they are as ever. The data are never affected: the same user file
# and the same UTF-8 report under every locale.
source "$(dirname "$0")/harness.bash"

# Runs the update on a fresh board whose last user, who moves, has a ü in name and city,
# under the locale variables given: the screens in $scratch/$1.txt, the report in
# $scratch/$1.csv, the user file afterwards in $scratch/$1.dat.
run_under() {
  local name=$1
  shift
  make_board board <<'RECORDS'
0|ANNA SMITH|RIVERSIDE, CA|714-242-1234|
0|J\x81RGEN M\x81LLER|D\x81SSELDORF|714-989-0400|714-241-8800
RECORDS
  cp "$work/board/WC30/DATA/ALLUSERS.DAT" "$scratch/before.dat"
  (cd "$work/board/WC30" && printf 'Yx' | env -u LC_ALL -u LC_CTYPE -u LANG "$@" \
    ZONEFIX_DRIVE_C="$work/board" "$zonefix" --no-backup --report "$scratch/$name.csv" \
    >"$scratch/$name.txt" 2>"$scratch/$name.err") || fail "$name: status $?: $(cat "$scratch/$name.err")"
  cp "$work/board/WC30/DATA/ALLUSERS.DAT" "$scratch/$name.dat"
}

run_under utf8 LC_ALL=C.UTF-8
grep -q '^╔═*╗$' "$scratch/utf8.txt" || fail "UTF-8: no frame in box characters"
grep -q 'User.s Name: JüRGEN MüLLER' "$scratch/utf8.txt" || fail "UTF-8: the name is not shown"
grep -q 'JüRGEN MüLLER' "$scratch/utf8.csv" || fail "UTF-8: the report lacks the name in UTF-8"
[[ $(changed_records "$scratch/before.dat" "$scratch/utf8.dat" | paste -sd ' ') == "1 2" ]] ||
  fail "UTF-8: the update did not move both users"

for name in c_all c_lang posix_ctype; do
  case $name in
    c_all) run_under $name LC_ALL=C LANG=C.UTF-8 ;;
    c_lang) run_under $name LANG=C ;;
    posix_ctype) run_under $name LC_CTYPE=POSIX LANG=C.UTF-8 ;;
  esac
  out=$scratch/$name.txt
  high=$(LC_ALL=C grep -c $'[\x80-\xff]' "$out")
  [[ $high -eq 0 ]] || fail "$name: $high snapshot lines hold bytes above 127"
  grep -q '^+=*+$' "$out" || fail "$name: the frame's top is not +===+"
  grep -q '^|  *zonefix [0-9.]*  *|$' "$out" || fail "$name: the frame's sides are not |"
  grep -q "User's Name: J?RGEN M?LLER" "$out" || fail "$name: the name is not shown with ? for ü"
  cmp -s "$scratch/$name.csv" "$scratch/utf8.csv" || fail "$name: the report differs from UTF-8's"
  cmp -s "$scratch/$name.dat" "$scratch/utf8.dat" || fail "$name: the user file differs from UTF-8's"
  # The same screens but for their glyphs: every line as long in characters as under UTF-8.
  python3 -c 'import sys; a, b = (open(p, encoding="utf-8").read().split("\n") for p in sys.argv[1:])
sys.exit([len(x) for x in a] != [len(x) for x in b])' "$out" "$scratch/utf8.txt" ||
    fail "$name: the snapshots' lines differ in length from UTF-8's"
done
finish
