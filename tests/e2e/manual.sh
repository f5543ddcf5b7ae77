#!/usr/bin/env bash
# The manual page: it renders without warnings (groff and mandoc, the style notes included),
# names the project's version, has the sections a manual needs in the order man-pages(7)
# gives, documents exactly the options the program's --help names, shows every one of them in
# the SYNOPSIS, and shows every screen message of the program whole, neither hyphenated nor
# split, at 80 and at 60 columns.
# Usage: manual.sh ZONEFIX_BINARY BUILD_DIR
source "$(dirname "$0")/harness.bash"
need groff mandoc python3

binary=$zonefix
page=$source_dir/doc/zonefix.1

warnings=$(groff -man -ww -z "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns on $page:"$'\n'"$warnings"
warnings=$(mandoc -T lint -W style "$page" 2>&1)
[[ -z $warnings ]] || fail "mandoc warns on $page:"$'\n'"$warnings"

version=$(sed -nE 's/^project\(zonefix VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
grep -qx "\.TH ZONEFIX 1 [0-9-]* \"zonefix $version\" \"User Commands\"" "$page" ||
  fail "the header line of $page does not name version $version"
if grep -n '@[A-Za-z_]*@' "$page"; then
  fail "$page holds placeholders"
fi
rendered_version=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -c "zonefix $version")
[[ $rendered_version -ge 2 ]] || fail "the rendered page names version $version $rendered_version times"

# Sections in the order of man-pages(7), DIAGNOSTICS where ERRORS stands.
sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | paste -sd,)
wanted="NAME,SYNOPSIS,DESCRIPTION,OPTIONS,EXIT STATUS,DIAGNOSTICS,ENVIRONMENT,FILES,NOTES,EXAMPLES,REPORTING BUGS,COPYRIGHT,SEE ALSO"
[[ $sections == "$wanted" ]] || fail "sections: $sections"$'\n'"wanted:   $wanted"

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
# Every option in the SYNOPSIS (its .SY blocks), and -h and -V with --help and --version.
synopsis=$(awk '/^\.SH / { inside = ($0 == ".SH SYNOPSIS") } inside' "$page" | sed 's/\\-/-/g')
[[ $(grep -c '^\.SY zonefix$' <<<"$synopsis") -ge 2 && $(grep -c '^\.YS$' <<<"$synopsis") -ge 2 ]] ||
  fail "the SYNOPSIS is not written with .SY and .YS"
for option in $offered; do
  grep -qE -- "(^| |\|)$option( |$)" <<<"$synopsis" || fail "the SYNOPSIS lacks $option"
done
grep -qx '\.BR -h | --help' <<<"$synopsis" || fail "the SYNOPSIS lacks -h"
grep -qx '\.BR -V | --version' <<<"$synopsis" || fail "the SYNOPSIS lacks -V"

# The texts the program puts on the screen, from its sources: the string pieces of every
# message, label and prompt it shows (blanks and commas at their ends dropped).
messages=$(python3 - "$source_dir" <<'PY'
import glob, os, re, sys
CALL = re.compile(r"\b(ShowMessageOnRow|EndWithNothingDone|WriteAt)\s*\(")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
RETURN = re.compile(r'\breturn\s+"((?:[^"\\]|\\.)*)"')
LABEL = re.compile(r'\{\s*\d+\s*,\s*"((?:[^"\\]|\\.)*)"\s*\}')
texts = set()
for folder in ("update", "record", "errors"):
    for path in sorted(glob.glob(os.path.join(sys.argv[1], folder, "**", "*.cc"), recursive=True)):
        # The help text is checked against the OPTIONS section above, option by option.
        if os.path.basename(path) == "command_line.cc":
            continue
        source = open(path, encoding="utf-8").read()
        for match in CALL.finditer(source):
            depth, end = 1, match.end()
            while depth and end < len(source):
                depth += {"(": 1, ")": -1}.get(source[end], 0)
                end += 1
            texts.update(LITERAL.findall(source[match.end():end]))
        texts.update(RETURN.findall(source) + LABEL.findall(source))
pieces = {t.replace("\\\\", "\\").strip(" ,") for t in texts}
print("\n".join(sorted(p for p in pieces if len(p) >= 3)))
PY
)
[[ $(wc -l <<<"$messages") -ge 20 ]] || fail "only $(wc -l <<<"$messages") screen texts found in the sources"
for width in 80 60; do
  rendered=$scratch/page-$width.txt
  warnings=$(groff -man -ww -Tascii -P-cbou -rLL=${width}n "$page" 2>&1 >"$rendered")
  [[ -z $warnings ]] || fail "groff warns at $width columns:"$'\n'"$warnings"
  while IFS= read -r message; do
    grep -qF -- "$message" "$rendered" || fail "at $width columns the page lacks, whole: '$message'"
  done <<<"$messages"
done
finish
