#!/usr/bin/env bash
# Installing and packaging: `cmake --install` into a scratch prefix, and cpack's Debian package
# unpacked into a scratch root. Both must hold the binary and the manual page, the package
# must carry the project version and depend on nothing beyond the C and C++ runtime, and the
# installed binary must report the project version.
# Usage: package.sh ZONEFIX_BINARY BUILD_DIR
source "$(dirname "$0")/harness.bash"
need cpack dpkg-deb gzip
[[ -f $build/CPackConfig.cmake ]] || fail "$build has no CPack configuration"

version=$(sed -nE 's/^project\(zonefix VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$source_dir/CMakeLists.txt")
if [[ -z $version ]]; then
  echo "package: no project version in $source_dir/CMakeLists.txt" >&2
  exit 1
fi


# check_version BINARY: the binary prints exactly "zonefix VERSION" and exits 0.
check_version() {
  local out rc
  out=$(timeout 10 "$1" --version </dev/null 2>&1)
  rc=$?
  [[ $rc -eq 0 ]] || fail "$1 --version exits with $rc"
  [[ $out == "zonefix $version" ]] || fail "$1 --version prints '$out', not 'zonefix $version'"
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

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zonefix ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Maintainer) == "zonefix developers" ]] || fail "Maintainer is '$(field Maintainer)'"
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
    libc6 | libstdc++6 | libgcc-s1) ;;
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

finish
