# Choices that run things: a program that writes a file, one that asks for
# parameters, a password-guarded one (a wrong password runs nothing), and
# leaving the shell with its exit password and exit command.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
shell_e2e_start

# Tools, A: date>>DATES in \WORK; Return N keeps the Tools menu.
shell_e2e_key a "Write the date to a file"
e2e_key a
e2e_poll 10 test -s "$E2E_DIR/WORK/DATES" || e2e_fail "the program choice wrote no WORK/DATES"
e2e_wait_for "Add a note (asks for it)"

# Tools, B: echo>>NOTES with the parameters typed.
shell_e2e_key b "Parameters:"
e2e_type "hello there"
e2e_wait_for "Parameters: hello there"
e2e_key Enter
e2e_wait_for "Add a note (asks for it)"
e2e_poll 10 test -s "$E2E_DIR/WORK/NOTES" || e2e_fail "the parameters choice wrote no WORK/NOTES"
e2e_assert_eq "hello there" "$(cat "$E2E_DIR/WORK/NOTES")" "WORK/NOTES"

# What is typed there is words for the command, never shell code.
hostile='$(touch ../PWNED) `touch TICK` x|touch PIPED && *'
shell_e2e_key b "Parameters:"
e2e_type "$hostile"
e2e_key Enter
e2e_wait_for "Add a note (asks for it)"
notes_written() { [ "$(wc -l <"$E2E_DIR/WORK/NOTES")" -ge "$1" ]; }
e2e_poll 10 notes_written 2 || e2e_fail "the second note was not written"
e2e_assert_eq "$hostile" "$(sed -n 2p "$E2E_DIR/WORK/NOTES")" "the note, as typed"
for made in PWNED WORK/TICK WORK/PIPED; do
  [ ! -e "$E2E_DIR/$made" ] || e2e_fail "the typed text made $made"
done

# Main menu, D: guarded by SECRET. A wrong password runs nothing.
shell_e2e_key Escape "Main Menu"
shell_e2e_key d "Password:"
e2e_type "nope"
e2e_wait_for "Password: ****"
e2e_screen | grep -qF "nope" && e2e_fail "the password was shown"
shell_e2e_key Enter "Wrong password."
sleep 0.3
[ ! -e "$E2E_DIR/WORK/KEPT" ] || e2e_fail "a wrong password ran the choice"
e2e_key Space
e2e_wait_change "$(e2e_screen)"
shell_e2e_key d "Password:"
e2e_type "secret"
e2e_key Enter
e2e_poll 10 test -s "$E2E_DIR/WORK/KEPT" || e2e_fail "the right password did not run the choice"
e2e_wait_for "Main Menu"

e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"
echo "ok"
