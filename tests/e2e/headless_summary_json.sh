#!/usr/bin/env bash
# --summary=json, headless: the summary is one JSON object on the last line of standard error,
# which python3 -m json.tool reads, in place of the summary line, with every field the manual
# lists and the values of what happened (an update on a board whose path needs escaping, a
# cancel, a dry run, a refusal before the screen, a failed DOS service with its status 4); a
# cancelled run removes the report it created, so that the name is free for the next run.
source "$(dirname "$0")/harness.bash"
need python3

# A board whose drive C lies under a name with a quote, a backslash and a tab.
odd=$'odd "dir\\ \tname'
mkdir -p "$work/$odd"
cp -R "$source_dir/samples/board/c" "$work/$odd/c"
drive_c="$work/$odd/c"

# Runs zonefix in the board with keys $1 and the remaining arguments: status in $status,
# standard error in $work/err.txt.
run_keys() {
  local keys=$1
  shift
  status=0
  (cd "$drive_c/WC30" && printf '%s' "$keys" |
    ZONEFIX_DRIVE_C="$drive_c" "$zonefix" --summary=json "$@" >/dev/null 2>"$work/err.txt") ||
    status=$?
}

# Checks the last line of standard error: python3 -m json.tool parses it, and the Python
# expression $2 holds for it as `j` (label $1), with `host` the user file's host path and
# `report` the report's.
check_json() {
  local last
  last=$(tail -n 1 "$work/err.txt")
  python3 -m json.tool <<<"$last" >/dev/null || fail "$1: not JSON: $last"
  HOST="$drive_c/WC30/DATA/ALLUSERS.DAT" REPORT=$report python3 - "$last" "$2" <<'PY' ||
import json, os, sys
j = json.loads(sys.argv[1])
host, report = os.environ["HOST"], os.environ["REPORT"]
fields = ["status", "reason", "message", "mode", "records_read", "rewritten", "would_rewrite",
          "other_forms", "torn_finished", "backup", "report", "file"]
assert list(j) == fields, list(j)
assert sorted(j["other_forms"]) == ["left_alone", "moved"] and sorted(j["file"]) == ["dos", "host"]
assert eval("(" + sys.argv[2] + ")"), sys.argv[2]
PY
    fail "$1: $last"
}

# A cancel at the prompt: nothing written, and the report it created is gone.
report="$work/moves.csv"
run_keys n --report "$report"
[[ $status -eq 1 ]] || fail "cancel: exit status $status"
check_json cancel 'j["status"] == 1 and j["reason"] == "cancelled" and j["report"] is None
  and j["rewritten"] == 0 and j["message"] == "cancelled at the prompt; nothing written"'
[[ ! -e $report ]] || fail "cancel: the report file with only its header was left behind"

# A dry run: the records it would rewrite, none rewritten, no backup, its report kept.
run_keys Yx --dry-run --report "$report"
[[ $status -eq 0 ]] || fail "dry run: exit status $status"
check_json "dry run" 'j["status"] == 0 and j["reason"] == "dry-run" and j["mode"] == "dry-run"
  and j["rewritten"] == 0 and j["would_rewrite"] == 21 and j["backup"] is None
  and j["report"] == report'
[[ -f $report ]] || fail "dry run: its report is gone"
rm -f "$report"

# The update, with the report of the same name: the counts, the paths, no prose summary.
run_keys Yx --report "$report"
[[ $status -eq 0 ]] || fail "update: exit status $status"
cmp -s "$drive_c/WC30/DATA/ALLUSERS.DAT" "$source_dir/samples/expected/ALLUSERS.DAT" ||
  fail "update: ALLUSERS.DAT differs from the expected file"
check_json update 'j["status"] == 0 and j["reason"] == "updated" and j["mode"] == "update"
  and j["records_read"] == 37 and j["rewritten"] == 21 and j["would_rewrite"] == 0
  and j["other_forms"] == {"moved": 0, "left_alone": 2} and j["torn_finished"] == 0
  and j["report"] == report and j["file"]["host"] == host
  and j["file"]["dos"] == r"C:\WC30\DATA\ALLUSERS.DAT" and j["backup"].startswith(host + ".")
  and j["message"].startswith(r"37 records read, 21 rewritten in C:\WC30")'
backup=$(tail -n 1 "$work/err.txt" | python3 -c 'import json, sys; print(json.load(sys.stdin)["backup"])')
cmp -s "$backup" "$source_dir/samples/board/c/WC30/DATA/ALLUSERS.DAT" ||
  fail "update: the backup named is not the file as it was"
grep -q '^zonefix: 37 records read' "$work/err.txt" && fail "update: the prose summary is there too"
[[ $(grep -vc '^zonefix: ' "$work/err.txt") -eq 1 ]] ||
  fail "update: a line besides the JSON one lacks 'zonefix: ': $(cat "$work/err.txt")"

# A refusal before the screen: its line, then the JSON object with it.
run_keys Yx --plan "$work/no.plan"
[[ $status -eq 2 ]] || fail "refused plan: exit status $status"
check_json "refused plan" 'j["status"] == 2 and j["reason"] == "plan-refused"
  and j["message"].startswith("cannot read plan file") and j["file"]["dos"] is None'

# A DOS service that fails: ALLUSERS.DAT is a directory, so its open fails.
users="$drive_c/WC30/DATA/ALLUSERS.DAT"
rm -f "$users" && mkdir "$users"
run_keys Yx
[[ $status -eq 4 ]] || fail "service error: exit status $status, expected 4"
check_json "service error" 'j["status"] == 4 and j["reason"] == "service-error"
  and j["rewritten"] == 0 and j["message"].startswith("DOS service error 261")'
finish
