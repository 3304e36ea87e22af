#!/usr/bin/env bash
# Renders a manual page with the linter and fails on any warning or error.
#   man_lint_test.sh PAGE
set -euo pipefail
page=$1
if command -v mandoc >/dev/null; then
  out=$(mandoc -T lint -W warning "$page" 2>&1) || { echo "$out"; exit 1; }
elif command -v groff >/dev/null; then
  out=$(groff -mdoc -ww -z "$page" 2>&1) || { echo "$out"; exit 1; }
else
  echo "neither mandoc nor groff is installed (tools/install-deps installs mandoc)"
  exit 1
fi
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
# The page must also render to text: an empty rendering means it was not read as a page.
lines=$( (command -v mandoc >/dev/null && mandoc -T ascii "$page" || groff -mdoc -Tascii "$page") | wc -l)
if [ "$lines" -lt 20 ]; then
  echo "$page renders to $lines lines only"
  exit 1
fi
echo "$page: no warnings, $lines lines"
