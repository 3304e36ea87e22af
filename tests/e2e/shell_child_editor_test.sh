# Without TARVO.EXE the shell runs the editors as its children: F3 edits a
# title and the shell, when the editor ends, shows the same menu with it; F2
# and back. Then, with TARVO.EXE, an editor started by hand brings up the shell
# with a notice that says where the editors start.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
e2e_require tarvo3
e2e_require tarvo2
rm "$E2E_DIR/TARVO.EXE"
shell_e2e_start

shell_e2e_edit_tools_title

# The editor ended; the shell goes on, on the same menu, with the new title.
e2e_wait_for "TARVO SAMPLE MENUS"
e2e_wait_for "Write the date to a file!"
e2e_wait_row 25 "Esc: Back"
[ ! -e "$E2E_DIR/tarvo.kbd" ] || e2e_fail "tarvo.kbd was left behind"
[ ! -e "$E2E_META/status" ] || e2e_fail "the shell ended with the editor"

shell_e2e_key F2 "P R O G R A M   S E T U P"
e2e_key Escape
e2e_wait_for "Write the date to a file!"
e2e_wait_row 25 "Esc: Back"

e2e_key Escape
e2e_wait_for "Main Menu"
e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"

ln -s "$E2E_BUILD/tarvo" "$E2E_DIR/TARVO.EXE"
e2e_start "$E2E_BUILD/tarvo3"
e2e_wait_for "Start the editors from here: F3 changes the menus, F2 the program setup."
e2e_key Space
e2e_wait_row 25 "Esc: Leave"
e2e_key Escape
e2e_wait_exit
echo "ok"
