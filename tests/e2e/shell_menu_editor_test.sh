# The whole road through the menu editor: the shell opens it on a sub-menu, a
# title is changed and saved, and the shell, started again by the editor, shows
# the new title on the same sub-menu.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
e2e_require tarvo3
shell_e2e_start

shell_e2e_edit_tools_title

# The editor hands back to TARVO.EXE: the shell again, on the menu it was left on.
e2e_wait_for "TARVO SAMPLE MENUS"
e2e_wait_for "Write the date to a file!"
e2e_wait_row 25 "Esc: Back"
[ ! -e "$E2E_DIR/tarvo.kbd" ] || e2e_fail "the shell left tarvo.kbd behind"
head -c 25 "$E2E_DIR/A.VAR" | grep -qF "Write the date to a file!" || e2e_fail "A.VAR does not hold the new title"

e2e_key Escape
e2e_wait_for "Main Menu"
e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"
echo "ok"
