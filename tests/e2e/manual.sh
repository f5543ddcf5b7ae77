#!/usr/bin/env bash
# The manual page: it renders without warnings (groff, and mandoc when installed), has the
# sections a manual needs, and documents exactly the options the program's --help names.
# Usage: manual.sh ZONEFIX_BINARY BUILD_DIR
set -uo pipefail

binary=$1
build=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
page=$source_dir/doc/zonefix.1
configured=$build/doc/zonefix.1
status=0

fail() {
  echo "manual: $*" >&2
  status=1
}

if ! command -v groff >/dev/null; then
  echo "manual: groff is not installed" >&2
  exit 77
fi

pages=("$page")
if [[ -f $configured ]]; then
  pages+=("$configured")
  if grep -n '@[A-Za-z_]*@' "$configured"; then
    fail "$configured still holds placeholders"
  fi
fi

for p in "${pages[@]}"; do
  warnings=$(groff -man -ww -z "$p" 2>&1)
  [[ -z $warnings ]] || fail "groff warns on $p:"$'\n'"$warnings"
  if command -v mandoc >/dev/null; then
    warnings=$(mandoc -T lint -W warning "$p" 2>&1)
    [[ -z $warnings ]] || fail "mandoc warns on $p:"$'\n'"$warnings"
  fi
done

for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES '"EXIT STATUS"' EXAMPLES NOTES; do
  grep -qx "\.SH $section" "$page" || fail "no section $section"
done

# Options named in the OPTIONS section (the tag line after each .TP) against --help.
documented=$(awk '/^\.SH / { inside = ($0 == ".SH OPTIONS") } inside && tag { print } { tag = ($0 == ".TP") }' \
  "$page" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
help=$(timeout 10 "$binary" --help </dev/null 2>/dev/null)
help_status=$?
offered=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[[ $help_status -eq 0 ]] || fail "zonefix --help exits with $help_status"
[[ -n $documented ]] || fail "the OPTIONS section names no option"
if [[ $documented != "$offered" ]]; then
  fail "options in the manual and in --help differ:"$'\n'"$(diff <(echo "$documented") <(echo "$offered"))"
fi

exit $status
