#!/usr/bin/env bash
# Builds the .deb from a built tree, checks what it holds, installs it into a
# scratch root with dpkg, runs the programs and the tree tool's completion from
# there, and removes it again; the shell is in the scratch root's /etc/shells
# only while the package is installed.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb"

# Declared dependencies: the C library and the terminal library at least.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libtinfo6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: '$depends'"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in usr/bin/tarvo usr/bin/tarvo2 usr/bin/tarvo3 usr/bin/tarvo-sample usr/bin/tarvo-tree \
         usr/share/man/man1/tarvo.1.gz usr/share/man/man1/tarvo2.1.gz usr/share/man/man1/tarvo3.1.gz \
         usr/share/man/man1/tarvo-tree.1.gz usr/share/man/man1/tarvo-sample.1.gz usr/share/man/man5/tarvo.5.gz \
         usr/share/doc/tarvo/guide.md usr/share/doc/tarvo/copyright usr/share/doc/tarvo/changelog.gz \
         usr/share/bash-completion/completions/tarvo-tree; do
  grep -qx "\./$f" <<<"$contents" || fail "$f is not in the package"
done

# The maintainer scripts register the login shell through debianutils' tools,
# which keep /etc/shells' form and take no second copy of a line.
dpkg-deb -e "$deb" "$work/control"
for script in postinst:add-shell postrm:remove-shell; do
  name=${script%%:*} tool=${script#*:}
  [ -x "$work/control/$name" ] || fail "the package has no executable $name"
  grep -qE "^[^#]*\b$tool /usr/bin/tarvo\b" "$work/control/$name" || fail "$name does not call $tool /usr/bin/tarvo"
done

# A scratch root with an empty dpkg database of its own: nothing of the host
# changes (dpkg gives the scripts DPKG_ROOT, which add-shell and remove-shell
# follow, and the host's /etc/shells is compared before and after).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
shells_before=$'# /etc/shells: valid login shells\n/bin/sh\n/usr/bin/sh'
printf '%s\n' "$shells_before" >"$root/etc/shells"
host_shells=$(cat /etc/shells 2>/dev/null || true)
dpkg_root() { dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "$@" >>"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
dpkg_root --install "$deb"
[ "$(grep -cx /usr/bin/tarvo "$root/etc/shells")" = 1 ] ||
  fail "after the install /etc/shells holds /usr/bin/tarvo not once: $(cat "$root/etc/shells")"

out=$("$root/usr/bin/tarvo3" --version) || fail "tarvo3 --version failed"
[ "$out" = "tarvo3 $version" ] || fail "tarvo3 --version printed '$out', not 'tarvo3 $version'"
for prog in tarvo tarvo2 tarvo-tree tarvo-sample; do
  out=$("$root/usr/bin/$prog" --version) || fail "$prog --version failed"
  [ "$out" = "$prog $version" ] || fail "$prog --version printed '$out'"
done
# The installed docs and pages are read without the source tree: they name none
# of its files or tests, and each path of the package they name is there.
installed_docs=$(cat "$root"/usr/share/doc/tarvo/*.md; for page in "$root"/usr/share/man/man*/*.gz; do zcat "$page"; done)
source_names=$(grep -noE '[A-Za-z0-9_]+\.(cpp|h)\b|[a-z_]+_test\.(sh|cpp|pl)|\b(src|tests|tools)/[A-Za-z0-9_./-]*|\./(demo|run-tests)\b|README|\b(architecture|platform|performance)\.md|\b[A-Z][a-z]+[A-Z][A-Za-z]*\.[A-Z][a-z]+[A-Z][A-Za-z]*' \
  <<<"$installed_docs" || true)
[ -z "$source_names" ] || fail "the installed docs name files of the source tree: $(echo $source_names)"
for path in $(grep -oE '/usr/(bin|share)/[A-Za-z0-9_./+-]*[A-Za-z0-9_/]' <<<"$installed_docs" | sort -u); do
  [ -e "$root$path" ] || fail "the installed docs name $path, which the package does not install"
done
# Stripped, with the build id kept.
for prog in tarvo tarvo2 tarvo3 tarvo-tree tarvo-sample; do
  kind=$(file -b "$root/usr/bin/$prog")
  [[ $kind == *", stripped"* && $kind == *"BuildID["* ]] || fail "$prog is not stripped with its build id: $kind"
done
# The completion as bash loads it: a word list for a command line so far.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tarvo_tree; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/tarvo-tree" "$@" | sort | tr '\n' ' '
}
mkdir -p "$work/menus-dir" && : >"$work/tree.toml"
got=$(complete_words tarvo-tree "") && [ "$got" = "--directory --help --version -C check copy diff export find import merge merge-file move show " ] ||
  fail "completion of a first word gave '$got'"
got=$(complete_words tarvo-tree -C "$work/menus-d") && [ "$got" = "$work/menus-dir " ] ||
  fail "completion after -C gave '$got', not the directory"
got=$(complete_words tarvo-tree -C "$work" move "") && [ "$got" = " " ] ||
  fail "completion after move gave '$got', not nothing: a choice's letters are no file"
got=$(complete_words tarvo-tree show --) && [ "$got" = "--json --passwords " ] || fail "completion of show's options gave '$got'"
got=$(complete_words tarvo-tree import "$work/tree.t") && [ "$got" = "$work/tree.toml " ] ||
  fail "completion after import gave '$got', not the file"
got=$(complete_words tarvo-tree merge "$work/menus-d") && [ "$got" = "$work/menus-dir " ] ||
  fail "completion after merge gave '$got', not the tree directory"
got=$(complete_words tarvo-tree merge --) && [ "$got" = "--dry-run --ours --passwords --theirs " ] ||
  fail "completion of merge's options gave '$got'"
# After -C the file names are DIR's, as tarvo-tree takes them.
got=$(complete_words tarvo-tree -C "$work" merge-file tree.t) && [ "$got" = "tree.toml " ] ||
  fail "completion after -C DIR merge-file gave '$got', not the file in DIR"

# The sample tree tool works from the installed package.
"$root/usr/bin/tarvo-sample" "$work/menus" >/dev/null || fail "tarvo-sample failed"
[ -s "$work/menus/MAINMENU.VAR" ] || fail "tarvo-sample wrote no MAINMENU.VAR"

dpkg_root --purge tarvo
[ "$(cat "$root/etc/shells")" = "$shells_before" ] || fail "after the purge /etc/shells is: $(cat "$root/etc/shells")"
[ "$(cat /etc/shells 2>/dev/null || true)" = "$host_shells" ] || fail "the host's /etc/shells was changed"
rm "$root/etc/shells"
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
[ -z "$left" ] || fail "files left after removal: $left"
echo "$(basename "$deb"): installed into a scratch root, tarvo3 --version gave '$version', the shell in /etc/shells until the purge, removed cleanly"
