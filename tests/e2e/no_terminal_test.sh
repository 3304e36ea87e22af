# Started without a terminal (input at end of file, TERM dumb or unknown),
# each program refuses at once: one line on stderr, a failing status, no spin.
# A refused start still hands back to the shell where there is one.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
for program in tarvo3 tarvo2 tarvo; do e2e_require "$program"; done
: >"$E2E_DIR/MAINMENU.VAR"

expect_refusal() {  # WHAT STATUS STDERR-FILE
  [ "$2" -ne 0 ] && [ "$2" -ne 124 ] || e2e_fail "$1: status $2 (124: still running after a second)"
  e2e_assert_eq 1 "$(wc -l <"$3" | tr -d ' ')" "lines on stderr for $1"
  grep -q "cannot run without a terminal" "$3" || e2e_fail "$1 said: $(cat "$3")"
}

for program in tarvo3 tarvo2 tarvo; do
  for kbd in none '3\257' '2'; do
    rm -f "$E2E_DIR/tarvo.kbd"
    [ "$kbd" = none ] || e2e_write_bytes tarvo.kbd "$kbd"
    status=0
    (cd "$E2E_DIR" && timeout 1 "$E2E_BUILD/$program" </dev/null >/dev/null 2>"$E2E_META/err") || status=$?
    expect_refusal "$program </dev/null (tarvo.kbd: $kbd)" "$status" "$E2E_META/err"
  done
done

# A terminal that cannot place the cursor, or one the system does not know.
for term in dumb no-such-terminal; do
  for program in tarvo3 tarvo2 tarvo; do
    e2e_write_bytes tarvo.kbd '3\257'
    [ "$program" = tarvo2 ] && e2e_write_bytes tarvo.kbd '2'
    e2e_start env TERM="$term" "$E2E_BUILD/$program"
    e2e_wait_exit 2
    expect_refusal "$program under TERM=$term" "$(e2e_status)" "$E2E_META/stderr"
  done
done

# A start by hand without a terminal still hands back to the shell: Ctrl+T.
e2e_install_fake_shell
rm -f "$E2E_DIR/tarvo.kbd"
(cd "$E2E_DIR" && timeout 1 "$E2E_BUILD/tarvo3" </dev/null >/dev/null 2>&1) || true
e2e_shell_ran || e2e_fail "the refused start did not start TARVO.EXE"
e2e_assert_bytes "$E2E_META/kbd.seen" "20"
echo "no terminal: ok"
