#!/usr/bin/env bash
# Debian's own package checker on the .deb, with its informational and
# pedantic tags too (-I --pedantic): it must print nothing.
#   lintian_test.sh BUILD_DIR
# Exit status 77 (skipped) when lintian is not installed.
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null; then
  echo "skipped: lintian is not installed: tools/install-deps installs it"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack -G DEB failed"; exit 1; }
deb=$(ls "$work"/out/*.deb)
# lintian warns that it runs as root; that line is not about the package.
report=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges is not recommended' || true)
if [ -n "$report" ]; then
  echo "$report"
  echo "FAIL: lintian reported the above on $(basename "$deb")"
  exit 1
fi
echo "$(basename "$deb"): lintian has nothing to say"
