#!/usr/bin/env bash
# tools/install-deps against what the build really used:
#  1. every Debian package that CMake found something in (compilers, ninja,
#     libraries, config files, programs: the CMake caches of the build
#     directories) is named by tools/install-deps, or is a direct dependency
#     of a package it names (g++-12 of g++);
#  2. on a machine that lacks everything, it asks apt-get for every package,
#     through sudo when not root;
#  3. with everything installed it says nothing and installs nothing.
#   install_deps_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
script=$source_dir/tools/install-deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mapfile -t named < <("$script" --list)
mapfile -t named_build < <("$script" --list build)
# A listed package and the packages it depends on directly.
covered=" ${named[*]} "
for p in "${named[@]}"; do
  deps=$(dpkg-query -W -f='${Depends} ${Pre-Depends}' "$p" 2>/dev/null | tr ',|' '\n\n' | sed 's/(.*//; s/:any//; s/ //g') || true
  covered+=" $(echo $deps) "
done

owner() { { dpkg-query -S "$1" 2>/dev/null || true; } | head -1 | cut -d: -f1 | sed 's/,.*//'; }

# The files CMake found, from each cache there is (the sanitizer and fuzz builds too).
found=()
for cache in "$build/CMakeCache.txt" "$build-asan/CMakeCache.txt" "$build-fuzz/CMakeCache.txt"; do
  [ -f "$cache" ] || continue
  while IFS='=' read -r key value; do
    name=${key%%:*}
    case $name in
      CMAKE_CXX_COMPILER | CMAKE_MAKE_PROGRAM | CMAKE_COMMAND) ;;
      CMAKE_* | _*) continue ;;
    esac
    [[ $value == /* ]] || continue
    found+=("$name=$value")
  done < <(grep -E '^[A-Za-z_][A-Za-z0-9_]*:(FILEPATH|PATH|INTERNAL|STRING)=/' "$cache" | grep -vE '^CMAKE_(CACHEFILE_DIR|HOME_DIRECTORY|ROOT|CPACK_COMMAND|CTEST_COMMAND|EDIT_COMMAND)')
done
[ ${#found[@]} -ge 4 ] || fail "only ${#found[@]} paths found in the CMake caches of $build"

declare -A seen packages
for entry in "${found[@]}"; do
  name=${entry%%=*} path=${entry#*=}
  [ -z "${seen[$path]:-}" ] || continue
  seen[$path]=1
  [[ $path == "$source_dir"* || $path == "$build"* ]] && continue
  if [ -d "$path" ]; then
    # A package's CMake config directory; a general one like /usr/include names no package.
    config=$(ls "$path"/*[Cc]onfig.cmake 2>/dev/null | head -1 || true)
    [ -n "$config" ] || continue
    path=$config
  fi
  [ -e "$path" ] || continue
  pkg=$(owner "$path")
  [ -n "$pkg" ] || pkg=$(owner "$(readlink -f "$path")")
  [ -n "$pkg" ] || { fail "$name=$path belongs to no package"; continue; }
  packages[$pkg]=1
  [[ $covered == *" $pkg "* ]] || fail "the build found $name=$path in package $pkg, which tools/install-deps does not install"
done

# What ./demo's build needs is a part of what the tests need.
for p in "${named_build[@]}"; do
  [[ " ${named[*]} " == *" $p "* ]] || fail "$p is in the build list but not in the full list"
done

# A bare machine, as a user without root: stubs stand in for dpkg-query, id, sudo and apt-get.
stubs=$work/bin
mkdir -p "$stubs"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$stubs/id"
printf '#!/bin/sh\necho sudo >>"%s/calls"\nexec "$@"\n' "$work" >"$stubs/sudo"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$stubs/apt-get"
chmod +x "$stubs"/*
PATH="$stubs:$PATH" "$script" >"$work/out" 2>&1 || fail "install-deps failed on a bare machine: $(cat "$work/out")"
install_line=$(grep 'apt-get install' "$work/calls" || true)
[ -n "$install_line" ] || fail "no apt-get install on a bare machine"
grep -q '^sudo$' "$work/calls" || fail "apt-get was not run through sudo for a user without root"
for p in "${named[@]}"; do
  [[ " $install_line " == *" $p "* ]] || fail "apt-get install lacks $p: $install_line"
done

# Everything installed (run-tests has just run it): silence, and no apt-get.
rm -f "$work/calls"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$stubs/apt-get"
rm "$stubs/dpkg-query" "$stubs/id"
out=$(PATH="$stubs:$PATH" "$script" 2>&1) || fail "install-deps failed with everything installed: $out"
[ -z "$out" ] || fail "install-deps printed '$out' with nothing missing"
[ ! -e "$work/calls" ] || fail "install-deps ran $(cat "$work/calls") with nothing missing"

[ $failed -eq 0 ] && echo "${#named[@]} packages named; the ${#packages[@]} packages the build took files from (${!packages[*]}) are all covered"
exit $failed
