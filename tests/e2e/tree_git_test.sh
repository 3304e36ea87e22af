# A menu tree kept in git as tarvo-tree(1) says: the export committed, our own
# files ignored, merge-file as git's merge driver. Two branches changing
# different units of one choice (on lines next to each other, which git's own
# merge of the text calls a conflict) merge cleanly; two changing the same title
# leave git reporting a conflict with the file as it was, which merge-file
# --theirs then settles. diff runs from the committed export to the tree.
set -euo pipefail
bin=$(cd "$1" && pwd)
command -v git >/dev/null || { echo "git is not installed"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tree="$bin/tarvo-tree"
export GIT_CONFIG_NOSYSTEM=1 HOME=$root GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org
export GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org

repo=$root/menus
"$bin/tarvo-sample" "$repo" >/dev/null
cd "$repo"
git init -q -b main .
# The lines the manual page gives.
printf '%s\n' '.tarvo-*' '*.[Vv][Aa][Rr]' '*.[Ss][Cc][Rr]' '[Tt][Aa][Rr][Vv][Oo].[Cc][Ff][Gg]' > .gitignore
echo 'menus.toml merge=tarvo-tree' > .gitattributes
git config merge.tarvo-tree.driver "$tree merge-file %A %O %B"
"$tree" export > menus.toml
git add .gitignore .gitattributes menus.toml
git commit -qm "the sample tree"
# A change of the tree leaves its lock file: git does not list it.
"$tree" import --force menus.toml >/dev/null
[ -e .tarvo-lock ] || fail "the import took no lock"
untracked=$(git status --porcelain)
[ -z "$untracked" ] || fail "git status lists: $untracked"

# Each branch changes the tree and commits its export.
branch_change() {  # BRANCH SED-EXPRESSION
  git checkout -q "$1"
  sed -i "$2" menus.toml
  "$tree" import --force menus.toml >/dev/null
  "$tree" export > menus.toml
  git commit -qam "$1"
}
git branch site
git branch theirs-title
branch_change site '/^title = "List the files"/,/^command/s/^directory = "\."/directory = "\\\\WORK"/'
git checkout -q main
branch_change main 's/^command = "ls -l|less"/command = "ls -la|less"/'
git diff --quiet HEAD~1 -- menus.toml && fail "main's change was not committed"
merged=$(git merge -q site -m "site into main" 2>&1) || fail "the driver did not merge: $merged"
grep -Fqx 'directory = "\\WORK"' menus.toml || fail "site's Directory did not land"
grep -Fqx 'command = "ls -la|less"' menus.toml || fail "main's command was lost"

# diff OLD: from the committed export to the tree; a change since the commit reads old -> new.
"$tree" import --force menus.toml >/dev/null
sed -i 's/^title = "List the files"/title = "Site list"/' menus.toml
"$tree" import --force menus.toml >/dev/null
status=0
out=$("$tree" diff <(git show HEAD:menus.toml)) || status=$?
[ "$status" = 1 ] || fail "diff of a changed tree: status $status"
[ "$out" = 'B. Site list: title "List the files" -> "Site list"' ] || fail "diff said: $out"
out=$("$tree" diff <(git show HEAD~1:menus.toml) menus.toml) || true
case "$out" in *'"ls -l|less" -> "ls -la|less"'*) fail "main's change shows as made since HEAD~1: $out" ;; esac
case "$out" in *'B. Site list: title "List the files" -> "Site list"'*) ;; *) fail "diff OLD NEW said: $out" ;; esac
git checkout -q menus.toml

# A true conflict: git reports it and the file is mine as it was.
branch_change theirs-title 's/^title = "List the files"/title = "HO list"/'
git checkout -q main
branch_change main 's/^title = "List the files"/title = "Site list"/'
cp menus.toml "$root/mine.toml"
status=0
out=$(git merge theirs-title -m "the head office's" 2>&1) || status=$?
[ "$status" != 0 ] || fail "a conflict merged: $out"
case "$out" in *'conflict: B. Site list: title: base "List the files", mine "Site list", theirs "HO list"'*) ;;
  *) fail "the driver said: $out" ;; esac
[ "$(git diff --name-only --diff-filter=U)" = menus.toml ] || fail "git lists no conflict in menus.toml"
cmp -s menus.toml "$root/mine.toml" || fail "the conflict changed menus.toml"
# Settled for theirs, as the page says.
"$tree" merge-file --theirs menus.toml <(git show :1:menus.toml) <(git show :3:menus.toml) >/dev/null
grep -Fqx 'title = "HO list"' menus.toml || fail "--theirs did not take theirs' title"
git add menus.toml
git commit -qm "the head office's title" || fail "the settled merge did not commit"
echo "tree tool in git: ok"
