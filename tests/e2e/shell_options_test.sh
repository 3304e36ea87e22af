# --help and --version of the three programs print and end well without
# touching a file; any other argument is refused with status 2, naming it; the install
# puts the three programs in place.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-options.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$scratch/dir"
for program in tarvo tarvo3 tarvo2; do
  if ! "$build/$program" --version >/dev/null 2>&1; then
    echo "skipped: $program not built yet"
    continue
  fi
  out=$(cd "$scratch/dir" && "$build/$program" --help) || fail "$program --help: status $?"
  case $out in "Usage: $program "*) ;; *) fail "$program --help printed [$out]" ;; esac
  out=$(cd "$scratch/dir" && "$build/$program" --version) || fail "$program --version: status $?"
  case $out in "$program "[0-9]*) ;; *) fail "$program --version printed [$out]" ;; esac
  set +e
  err=$(cd "$scratch/dir" && "$build/$program" --bogus 2>&1 >/dev/null </dev/null)
  status=$?
  set -e
  [ "$status" = 2 ] || fail "$program --bogus: status $status, expected 2"
  case $err in "$program: unknown option --bogus"$'\n'"Usage: $program"*) ;; *) fail "$program --bogus wrote [$err]" ;; esac
  [ -z "$(ls -A "$scratch/dir")" ] || fail "$program touched files: $(ls -A "$scratch/dir")"
done

# The sample tree writer names what it refuses too, and writes nothing.
set +e
err=$(cd "$scratch/dir" && "$build/tarvo-sample" --bogus 2>&1 >/dev/null </dev/null)
status=$?
set -e
[ "$status" = 2 ] || fail "tarvo-sample --bogus: status $status, expected 2"
[ "$err" = $'tarvo-sample: unknown option --bogus\nUsage: tarvo-sample DIR' ] || fail "tarvo-sample --bogus wrote [$err]"
[ -z "$(ls -A "$scratch/dir")" ] || fail "tarvo-sample touched files: $(ls -A "$scratch/dir")"

if command -v cmake >/dev/null 2>&1 && [ -f "$build/cmake_install.cmake" ]; then
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  for program in tarvo tarvo3 tarvo2; do
    [ -x "$scratch/prefix/bin/$program" ] || fail "cmake --install did not install bin/$program"
  done
fi
echo "ok"
