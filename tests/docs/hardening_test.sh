#!/usr/bin/env bash
# The programs of an optimised build carry the hardening a login shell
# should: position-independent, relocations read-only and bound at start
# (full RELRO, BIND_NOW), the stack protector, and fortified C library calls
# (their __*_chk forms imported).
#   hardening_test.sh BUILD_DIR
# Exit status 77 (skipped) for a build that is not meant to have it: not
# optimised, a sanitizer build, or configured with TARVO_HARDENING=OFF.
set -euo pipefail
build=$1
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# No build type given is the project's default, Release.
type=$(cache_value CMAKE_BUILD_TYPE)
type=${type:-Release}
if ! [[ $type =~ ^(Release|RelWithDebInfo|MinSizeRel)$ ]] || [ "$(cache_value TARVO_SANITIZE)" = ON ] ||
  [ "$(cache_value TARVO_HARDENING)" = OFF ]; then
  echo "skipped: not a hardened build: build type '$type', TARVO_SANITIZE=$(cache_value TARVO_SANITIZE), TARVO_HARDENING=$(cache_value TARVO_HARDENING)"
  exit 77
fi
failed=0
for program in tarvo tarvo2 tarvo3 tarvo-tree tarvo-sample; do
  file=$build/$program
  missing=()
  readelf -hW "$file" | grep -q 'Type: *DYN' || missing+=("PIE (ELF type DYN)")
  dynamic=$(readelf -dW "$file")
  grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || missing+=("the PIE flag")
  grep -qE '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || missing+=("BIND_NOW")
  readelf -lW "$file" | grep -q GNU_RELRO || missing+=("RELRO")
  imports=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
  grep -qx __stack_chk_fail <<<"$imports" || missing+=("the stack protector (__stack_chk_fail)")
  grep -E '^__[a-z_]+_chk$' <<<"$imports" | grep -qvx __stack_chk_fail || missing+=("fortified calls (__*_chk)")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: $program lacks: $(IFS=,; echo "${missing[*]}" | sed 's/,/, /g')"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "tarvo, tarvo2, tarvo3, tarvo-tree, tarvo-sample: PIE, full RELRO, BIND_NOW, stack protector, fortified calls"
exit "$failed"
