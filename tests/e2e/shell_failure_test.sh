# What a failing command printed stays on the terminal's normal screen under
# one line that says what ended, its status and "Press any key to return to
# the menu." until a key; then the menu comes back, and no window follows.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
# stderr of the programs goes to a file here, so the failing line sends sh's complaint to the screen.
printf 'echo first line of output\r\nnosuchcmd 2>&1\r\n' >"$E2E_DIR/C.SCR"
shell_e2e_start

e2e_key c
e2e_wait_for "Line 2 of C.SCR ended with exit status 127. Press any key to return to the menu."
e2e_wait_for "nosuchcmd: not found"
e2e_wait_for "first line of output"
sleep 1
e2e_screen | grep -qF "Press any key to return to the menu" || e2e_fail "the output went away without a key"
e2e_screen | grep -qF "nosuchcmd: not found" || e2e_fail "the reason went away without a key"

e2e_key Up  # a key sent as an escape sequence counts as one key
e2e_wait_row 25 "Esc: Leave"
sleep 0.3
e2e_screen | grep -qF "Press any key" && e2e_fail "the line stayed on the menu screen"
e2e_screen | grep -qF "exit status" && e2e_fail "a window repeated the status after the line"
e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"
echo "ok"
