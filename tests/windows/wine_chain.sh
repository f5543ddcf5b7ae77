#!/usr/bin/env bash
# The cross-build chain end to end: a Windows program run under Wine gives its output through
# a pipe, takes arguments (also UTF-8) and input, and ends with the exit status it chose.
set -uo pipefail
wine_run=$1
probe=$2
failures=0

check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

out_file=$(mktemp)
trap 'rm -f "$out_file"' EXIT
printf 'a line\r\n' | "$wine_run" "$probe" 0 "two words" "Grüße ☺" 2>/dev/null | cat >"$out_file"
check "exit status 0" "0 0 0" "${PIPESTATUS[*]}"
out=$(tr -d '\r' <"$out_file")
check "output through a pipe" "argument 1: 0
argument 2: two words
argument 3: Grüße ☺
console: input 0 output 0
input: a line" "$out"

"$wine_run" "$probe" 3 </dev/null >/dev/null 2>&1
check "exit status 3" 3 "$?"
"$wine_run" "$probe" 200 </dev/null >/dev/null 2>&1
check "exit status 200" 200 "$?"

err=$("$wine_run" "$probe" 0 </dev/null 2>&1 >/dev/null | tr -d '\r')
check "standard error apart, no Wine messages" "to standard error" "$err"

((failures == 0)) || exit 1
echo "wine chain: all checks passed"
