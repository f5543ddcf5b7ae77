#!/usr/bin/env bash
# zonefix.exe as Windows sees it before it runs: a version resource naming the product, its
# version and what it does; a manifest that asks for the UTF-8 code page and long paths; and
# "/?", "-?" and "/h" answered as --help, which names the manual beside the program.
set -uo pipefail
wine_run=$1
zonefix=$2
probe=$3
version=$4
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

found=$("$wine_run" "$probe" "$(winepath -w "$zonefix" 2>/dev/null || echo "$zonefix")" | tr -d '\r')
[[ $(sed -n 's/^ProductName=//p' <<<"$found") == zonefix ]] || fail "product name: $found"
[[ $(sed -n 's/^ProductVersion=//p' <<<"$found") == "$version" ]] || fail "product version: $found"
[[ $(sed -n 's/^FileVersion=//p' <<<"$found") == "$version" ]] || fail "file version: $found"
[[ $(sed -n 's/^FileDescription=//p' <<<"$found") == *"area code"* ]] || fail "description: $found"
# The manifest, read as XML: the settings in the namespaces Windows looks them up in.
sed -n '/^manifest:$/,$p' <<<"$found" | sed 1d | python3 -c '
import sys
import xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.read().strip().encode())
settings = {
    "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage": "UTF-8",
    "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware": "true",
}
for name, value in settings.items():
    shown = [e.text for e in root.iter(name)]
    if shown != [value]:
        sys.exit(f"manifest {name}: {shown}")
' || fail "manifest"

help=$("$wine_run" "$zonefix" --help)
for ask in "/?" "-?" "/h"; do
  asked=$("$wine_run" "$zonefix" "$ask")
  status=$?
  [[ $status == 0 ]] || fail "$ask: exit status $status"
  [[ -n $help && $asked == "$help" ]] || fail "$ask does not answer as --help: $asked"
done
[[ $help == *"zonefix.txt"* && $help != *"man zonefix"* ]] || fail "--help names no zonefix.txt"

((failures == 0)) || exit 1
echo "resources and /? under Wine: ok"
