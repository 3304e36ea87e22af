#!/usr/bin/env bash
# A manual page as both renderers read it: mandoc's linter and groff (-ww)
# warn of nothing; man(1) (man-db with groff) and mandoc lay it out in 80
# columns with no line wider; the header is in the section's own words; and no
# table is an mdoc column list, whose wrapped cells groff's mdoc pushes into
# the next column or far right (tag lists read right in both).
#   man_lint_test.sh PAGE
set -uo pipefail
page=$1
failed=0
fail() { echo "FAIL: $page: $*"; failed=1; }
missing=()
for tool in mandoc groff man; do command -v $tool >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: not installed: ${missing[*]} (tools/install-deps installs mandoc, groff and man-db)"
  exit 1
fi
export LC_ALL=C.UTF-8

out=$(mandoc -T lint -W warning "$page" 2>&1) || true
[ -z "$out" ] || fail "mandoc -T lint: $out"
out=$(groff -mandoc -ww -z "$page" 2>&1) || true
[ -z "$out" ] || fail "groff -mandoc -ww: $out"
grep -n "^\.Bl -column" "$page" | while IFS= read -r line; do fail "a column list at line $line"; done
grep -q '^\.Bl -column' "$page" && failed=1

# Each renderer at 80 columns: wide lines, and the header's middle words.
check_rendering() {
  local name=$1 text=$2
  local lines
  lines=$(wc -l <<<"$text")
  [ "$lines" -ge 20 ] || fail "$name renders it to $lines lines only"
  local wide
  # Characters, not bytes: the pages hold quotes and dashes of more than one byte.
  wide=$(perl -CSD -ne 'chomp; printf "  line %d (%d): %s\n", $., length, $_ if length > 80' <<<"$text")
  [ -z "$wide" ] || fail "$name at 80 columns has lines over 80 characters:"$'\n'"$wide"
  local head
  head=$(grep -m1 . <<<"$text")
  case $page in *.1) want="General Commands Manual" ;; *.5) want="File Formats Manual" ;; *) want="" ;; esac
  [[ $head == *"  $want  "* && $head != *BSD* ]] || fail "$name heads it '$head', not '$want'"
}
check_rendering "man (man-db, groff)" "$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>&1 | col -bx)"
check_rendering "mandoc" "$(mandoc -T utf8 -O width=80 "$page" | col -bx)"
[ $failed -eq 0 ] || exit 1
echo "$page: no warnings in mandoc or groff, within 80 columns in both"
