#!/usr/bin/env bash
# The Windows zip as cpack makes it: one folder holding zonefix.exe, the text manual, the
# README and the licence, each text with Windows line ends; a README written for Windows
# (zonefix.exe and Windows paths in its examples, no Markdown, nothing of the Linux set-up)
# that lists every file of the zip; SHA256SUMS beside the zip that sha256sum -c accepts; and
# a second zip of the same build that is the same bytes.
# Usage: package.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Packs the build into $scratch/$1.
pack() {
  mkdir -p "$scratch/$1"
  (cd "$scratch/$1" && cpack -B "$scratch/$1" --config "$build/CPackConfig.cmake") \
    >"$scratch/$1.log" 2>&1 || fail "cpack: $(cat "$scratch/$1.log")"
}
pack first
zip=zonefix-$version-win64.zip
[[ -f $scratch/first/$zip ]] || fail "no $zip: $(ls "$scratch/first")"
(cd "$scratch/first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS: $(cat "$scratch/first/SHA256SUMS")"
[[ $(wc -l <"$scratch/first/SHA256SUMS") -eq 1 ]] || fail "SHA256SUMS names more than the zip"

python3 - "$scratch/first/$zip" "zonefix-$version-win64" <<'PY' || fail "the zip's contents"
import re, sys, zipfile
path, folder = sys.argv[1:]
z = zipfile.ZipFile(path)
names = sorted(n for n in z.namelist() if not n.endswith("/"))
wanted = sorted(f"{folder}/{n}" for n in ["zonefix.exe", "zonefix.txt", "README.txt", "LICENSE.txt"])
assert names == wanted, names
for name in names:
    if not name.endswith(".txt"):
        continue
    text = z.read(name).decode("utf-8")
    lines = text.split("\n")
    assert lines[-1] == "", f"{name} does not end with a line end"
    bare = [i + 1 for i, line in enumerate(lines[:-1]) if not line.endswith("\r")]
    assert not bare, f"{name}: lines without CR LF: {bare[:5]}"
readme = z.read(f"{folder}/README.txt").decode("utf-8").replace("\r\n", "\n")
for name in names:
    listed = name.split("/")[-1]
    assert re.search(rf"^\s+{re.escape(listed)}\s", readme, re.M), f"README.txt lists no {listed}"
assert "zonefix.exe " in readme and re.search(r"[A-Z]:\\\w", readme), "no Windows example"
for linux in ["scripts/", "sudo", "apt ", "```", "\n#", "/usr/", "~/"]:
    assert linux not in readme, f"README.txt holds {linux!r}"
assert max(len(line) for line in readme.split("\n")) < 80, "README.txt is 80 columns wide or more"
PY

sleep 1.1
pack second
cmp -s "$scratch/first/$zip" "$scratch/second/$zip" || fail "two zips of one build differ"
echo "windows package: ok"
