#!/usr/bin/env bash
# Installing and packaging: `cmake --install` into a scratch prefix, and cpack's Debian package
# unpacked into a scratch root. Both must hold the binary, the manual page, the completions
# where each shell looks, the copyright file and the changelog; the package must carry the project version, a maintainer with an address
# and a homepage, depend on nothing beyond the C and C++ runtime and the terminfo library, and
# pass lintian with no error or warning (and, built optimised, with every hardening flag and
# no .comment section); the installed binary must report the project version; two packages of
# one build are the same bytes.
# Usage: package.sh ZONEFIX_BINARY BUILD_DIR
source "$(dirname "$0")/harness.bash"
need cpack dpkg-deb gzip lintian
[[ -f $build/CPackConfig.cmake ]] || fail "$build has no CPack configuration"

version=$(sed -nE 's/^project\(zonefix VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$source_dir/CMakeLists.txt")
if [[ -z $version ]]; then
  echo "package: no project version in $source_dir/CMakeLists.txt" >&2
  exit 1
fi


# check_version BINARY: the binary prints "zonefix VERSION" and the copyright lines, and
# exits 0.
check_version() {
  local out rc
  out=$(timeout 10 "$1" --version </dev/null 2>&1)
  rc=$?
  [[ $rc -eq 0 ]] || fail "$1 --version exits with $rc"
  [[ $(head -n 1 <<<"$out") == "zonefix $version" ]] ||
    fail "$1 --version prints '$out', not 'zonefix $version' first"
  grep -qx 'Copyright (C) 2027 The zonefix developers' <<<"$out" ||
    fail "$1 --version names no copyright: '$out'"
}

# check_completions SHARE: the completions the build made (BUILD/completions) below SHARE
# (.../share), each where its shell looks.
check_completions() {
  local source installed
  for pair in zonefix.bash:bash-completion/completions/zonefix _zonefix:zsh/vendor-completions/_zonefix \
    zonefix.fish:fish/vendor_completions.d/zonefix.fish; do
    source=$build/completions/${pair%%:*}
    installed=$1/${pair#*:}
    cmp -s "$source" "$installed" || fail "no $installed as completions/${pair%%:*}"
  done
}

# check_documents DIR: the copyright file in the machine-readable format with the licence of
# LICENSE, and the changelog, whose newest entry is the project version's.
check_documents() {
  [[ -f $1/copyright ]] || fail "no $1/copyright"
  [[ -f $1/changelog.gz ]] || fail "no $1/changelog.gz"
  [[ -f $1/copyright && -f $1/changelog.gz ]] || return
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$1/copyright" || fail "$1/copyright is not in the machine-readable format"
  grep -qx 'License: Expat' "$1/copyright" || fail "$1/copyright names no MIT (Expat) licence"
  # The licence's last line, as the file indents it.
  grep -qxF " $(tail -n 1 "$source_dir/LICENSE")" "$1/copyright" ||
    fail "$1/copyright lacks the text of LICENSE"
  [[ $(gzip -dc "$1/changelog.gz" | head -n 1) == "zonefix ($version) "* ]] ||
    fail "the changelog does not start with version $version"
}

# check_manual PAGE: the installed page is the documented one, with the version filled in.
check_manual() {
  local text
  if [[ $1 == *.gz ]]; then text=$(gzip -dc "$1"); else text=$(cat "$1"); fi
  grep -q '^\.SH NAME' <<<"$text" || fail "$1 is not the manual page"
  grep -q "^\.TH ZONEFIX 1 .*\"zonefix $version\"" <<<"$text" || fail "$1 does not name version $version"
}

# cmake --install into a scratch prefix.
prefix=$scratch/prefix
if cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  [[ -x $prefix/bin/zonefix ]] || fail "cmake --install put no executable bin/zonefix"
  if [[ -f $prefix/share/man/man1/zonefix.1 ]]; then
    check_manual "$prefix/share/man/man1/zonefix.1"
  else
    fail "cmake --install put no share/man/man1/zonefix.1"
  fi
  [[ -x $prefix/bin/zonefix ]] && check_version "$prefix/bin/zonefix"
  check_documents "$prefix/share/doc/zonefix"
  check_completions "$prefix/share"
else
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
fi

# cpack, writing the package and its staging tree into the scratch directory only.
out=$scratch/cpack
mkdir -p "$out"
if ! (cd "$out" && cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
if grep -q 'CMake \(Warning\|Error\)' "$scratch/cpack.log"; then
  cat "$scratch/cpack.log" >&2
  fail "cpack reports problems in its configuration"
fi
debs=("$out"/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  fail "cpack made ${#debs[@]} packages: ${debs[*]}"
fi
deb=${debs[0]}

# A second package of the same build, made at least a second later, is the same bytes: every
# time in it is the last commit's, not the packing's.
sleep 1.1
again=$scratch/cpack-again
mkdir -p "$again"
(cd "$again" && cpack -G DEB -B "$again" --config "$build/CPackConfig.cmake") >"$scratch/cpack.log" 2>&1 ||
  fail "the second cpack -G DEB failed"
cmp -s "$deb" "$again/${deb##*/}" || fail "two packages of one build differ"
if commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  newest=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --numeric-owner --full-time |
    awk '{ print $4 " " $5 }' | sort -u | tail -n 1)
  [[ $(date -u -d "$newest" +%s) -le $commit_time ]] ||
    fail "the package holds times after the last commit's: $newest"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zonefix ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is no name with an e-mail address"
[[ $(field Homepage) == https://* ]] || fail "Homepage is '$(field Homepage)'"
summary=$(field Description | head -n 1)
[[ -n $summary ]] || fail "the package has no description"

# Depends: every alternative of every entry, less its version constraint, is a runtime library
# (a sanitizer build may also link the sanitizers' runtimes).
depends=$(field Depends)
sanitizers='^$'
grep -q '^ZONEFIX_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && sanitizers='^lib(asan|ubsan)[0-9]+$'
if [[ -z $depends ]]; then
  fail "the package declares no dependencies"
fi
while read -r name; do
  case $name in
    libc6 | libstdc++6 | libgcc-s1 | libtinfo6) ;;
    *) [[ $name =~ $sanitizers ]] || fail "unexpected dependency '$name' in Depends: $depends" ;;
  esac
done < <(sed -E 's/[,|]/\n/g' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep -v '^$')

root=$scratch/root
dpkg-deb -x "$deb" "$root"
[[ -x $root/usr/bin/zonefix ]] || fail "the package has no executable usr/bin/zonefix"
if [[ -f $root/usr/share/man/man1/zonefix.1.gz ]]; then
  check_manual "$root/usr/share/man/man1/zonefix.1.gz"
else
  fail "the package has no usr/share/man/man1/zonefix.1.gz"
fi
[[ -x $root/usr/bin/zonefix ]] && check_version "$root/usr/bin/zonefix"
check_documents "$root/usr/share/doc/zonefix"
check_completions "$root/usr/share"

# lintian: no error and no warning; an optimised build also without the notes on missing
# hardening and on the .comment section (a debug build cannot fortify).
tags=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges')
problems=$(grep -E '^(E|W): ' <<<"$tags")
[[ -z $problems ]] || fail "lintian:"$'\n'"$problems"
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Debug' "$build/CMakeCache.txt"; then
  notes=$(grep -E '^I: .*(hardening-|binary-has-unneeded-section)' <<<"$tags")
  [[ -z $notes ]] || fail "lintian notes:"$'\n'"$notes"
fi

finish
