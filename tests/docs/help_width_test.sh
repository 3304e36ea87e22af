#!/usr/bin/env bash
# Every program's --help fits an 80-column terminal: no line wider than 80
# characters (counted as characters, not bytes), and each one prints some.
#   help_width_test.sh BUILD_DIR
set -euo pipefail
build=$1
failed=0
for program in tarvo tarvo2 tarvo3 tarvo-tree tarvo-sample; do
  help=$("$build/$program" --help) || { echo "FAIL: $program --help: status $?"; failed=1; continue; }
  [ "$(wc -l <<<"$help")" -ge 3 ] || { echo "FAIL: $program --help printed only [$help]"; failed=1; }
  wide=$(perl -CS -ne 'chomp; printf "%d columns: %s\n", length, $_ if length > 80' <<<"$help")
  if [ -n "$wide" ]; then
    echo "FAIL: $program --help has lines wider than 80 columns:"
    echo "$wide"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "every --help fits 80 columns"
exit "$failed"
