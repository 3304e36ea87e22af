# tarvo-tree as a user runs it: the sample tree exported through a pipe into an
# empty directory comes out the same, check's exit status follows the problems,
# and --help and the manual page say how.
set -euo pipefail
bin=$(cd "$1" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin/tarvo-sample" "$root/menus" >/dev/null
mkdir "$root/copy"
"$bin/tarvo-tree" -C "$root/menus" export | "$bin/tarvo-tree" -C "$root/copy" import - >/dev/null
rmdir "$root/menus/WORK"
# The import held the tree's lock: its file stays, as every change's does.
[ -f "$root/copy/.tarvo-lock" ] || fail "the import took no lock"
# It is a change of the tree, and the tree's history records it.
[ -d "$root/copy/.tarvo-history" ] || fail "the import is not in the history"
diff -r -x .tarvo-lock -x .tarvo-history "$root/menus" "$root/copy" || fail "the copy differs"

# The programs' directory is no file of the tree: check wants it there.
mkdir "$root/copy/WORK"
(cd "$root/copy" && "$bin/tarvo-tree" check) || fail "check of a clean tree: status $?"
printf 'x' >> "$root/copy/A.VAR"
status=0
out=$(cd "$root/copy" && "$bin/tarvo-tree" check) || status=$?
[ "$status" = 1 ] || fail "check of a damaged tree: status $status"
case "$out" in "A.VAR: 199 bytes is not a whole number of 66-byte records"*) ;; *) fail "check said: $out" ;; esac

"$bin/tarvo-tree" --help | grep -q "^Usage: tarvo-tree" || fail "--help"
status=0
"$bin/tarvo-tree" frobnicate 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "an unknown command: status $status"
man_page="$(dirname "$0")/../../man/tarvo-tree.1"
if command -v mandoc >/dev/null; then
  mandoc -T lint -W warning "$man_page" || fail "mandoc -T lint"
fi
echo "tree tool: ok"
