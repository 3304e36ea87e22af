#!/usr/bin/env bash
# Builds the .deb from a built tree, installs it into a scratch root with dpkg,
# runs tarvo3 --version from there, and removes it again.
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
for f in usr/bin/tarvo usr/bin/tarvo2 usr/bin/tarvo3 usr/bin/tarvo-sample \
         usr/share/man/man1/tarvo.1 usr/share/man/man1/tarvo2.1 usr/share/man/man1/tarvo3.1 \
         usr/share/man/man5/tarvo.5 usr/share/doc/tarvo/guide.md; do
  grep -Eq "^\./$f(\.gz)?$" <<<"$contents" || fail "$f is not in the package"
done

# A scratch root with an empty dpkg database of its own: nothing of the host changes.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "$@" >>"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
dpkg_root --install "$deb"

out=$("$root/usr/bin/tarvo3" --version) || fail "tarvo3 --version failed"
[ "$out" = "tarvo3 $version" ] || fail "tarvo3 --version printed '$out', not 'tarvo3 $version'"
for prog in tarvo tarvo2 tarvo-tree tarvo-sample; do
  out=$("$root/usr/bin/$prog" --version) || fail "$prog --version failed"
  [ "$out" = "$prog $version" ] || fail "$prog --version printed '$out'"
done
# The sample tree tool works from the installed package.
"$root/usr/bin/tarvo-sample" "$work/menus" >/dev/null || fail "tarvo-sample failed"
[ -s "$work/menus/MAINMENU.VAR" ] || fail "tarvo-sample wrote no MAINMENU.VAR"

dpkg_root --purge tarvo
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
[ -z "$left" ] || fail "files left after removal: $left"
echo "$(basename "$deb"): installed into a scratch root, tarvo3 --version gave '$version', removed cleanly"
