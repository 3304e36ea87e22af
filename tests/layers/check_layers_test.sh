#!/usr/bin/env bash
# tools/check-layers on small trees: the project's own src/ passes; an include
# against the grain, a sideways one and an operating-system header outside
# platform each fail with their file:line; includes down the layers pass; the
# verdict follows the layer table the check is given.
#   check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
check=$source_dir/tools/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

bash "$check" "$source_dir/src" || fail "the project's src/ breaks its own layers"

# tree DIR: a few files, each including what a layer may.
tree() {
  mkdir -p "$1"/{platform,formats,shared,scripts,menuedit,shell,apps}
  printf '#include <unistd.h>\n#include "platform/a.h"\n' >"$1/platform/a.cpp"
  printf '#include "platform/a.h"\n' >"$1/formats/b.h"
  printf '#include "formats/b.h"\n#include "platform/a.h"\n' >"$1/shared/c.cpp"
  printf '#include "shared/c.h"\n' >"$1/scripts/s.cpp"
  printf '#include "scripts/s.h"\n#include "shared/c.h"\n#include <string>\n' >"$1/menuedit/d.cpp"
  printf '#include "shared/c.h"\n' >"$1/shell/e.cpp"
  printf '#include "menuedit/d.h"\n#include "shell/e.h"\n' >"$1/apps/main.cpp"
}

tree "$work/good"
bash "$check" "$work/good" 2>"$work/out" || fail "includes down the layers refused: $(cat "$work/out")"

# bad NAME FILE LINE TEXT EXPECTED: the line appended to a good tree must fail, naming file:line.
bad() {
  local name=$1 file=$2 text=$3 expected=$4
  rm -rf "$work/$name"
  tree "$work/$name"
  printf '%s\n' "$text" >>"$work/$name/$file"
  local line
  line=$(wc -l <"$work/$name/$file")
  if bash "$check" "$work/$name" 2>"$work/out"; then
    fail "$name: accepted"
  elif ! grep -q "^$file:$line: .*$expected" "$work/out"; then
    fail "$name: expected '$file:$line: ...$expected', got: $(cat "$work/out")"
  fi
}
bad upward formats/b.h '#include "shared/c.h"' 'formats/ may not include shared/'
bad script_editor_up scripts/s.cpp '#include "menuedit/d.h"' 'scripts/ may not include menuedit/'
bad sideways menuedit/d.cpp '#include "shell/e.h"' 'menuedit/ may not include shell/'
bad apps_below platform/a.cpp '#include "apps/x.h"' 'platform/ may not include apps/'
bad posix shell/e.cpp '#include <sys/stat.h>' '<sys/stat.h> outside src/platform/'
bad filesystem shared/c.cpp '#include <filesystem>' '<filesystem> outside src/platform/'
# The check reads the table it is given: one that lets shell/ include menuedit/
# passes that include, which the project's own table refuses.
printf '%s\n' 'platform:' 'formats: platform' 'shared: platform formats' 'scripts: platform formats shared' \
  'menuedit: platform formats shared scripts' 'shell: platform formats shared scripts menuedit' \
  'apps: platform formats shared scripts menuedit shell' >"$work/wide.txt"
tree "$work/wide"
printf '#include "menuedit/d.h"\n' >>"$work/wide/shell/e.cpp"
bash "$check" "$work/wide" "$work/wide.txt" 2>"$work/out" || fail "the table given was not read: $(cat "$work/out")"
bash "$check" "$work/wide" 2>/dev/null && fail "the project's table let shell/ include menuedit/"

mkdir -p "$work/unknown"
tree "$work/unknown"
mkdir "$work/unknown/extra" && echo '' >"$work/unknown/extra/f.cpp"
bash "$check" "$work/unknown" 2>/dev/null && fail "a directory outside the table accepted"

exit $failed
