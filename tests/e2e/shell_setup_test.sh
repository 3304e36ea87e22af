# The program setup from the shell: the banner title is changed and saved, and
# the shell, started again by the setup, shows the new banner.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
e2e_require tarvo2
shell_e2e_start

shell_e2e_key F2 "P R O G R A M   S E T U P"
e2e_key End
sleep 0.3  # End moves only the cursor, which the screen text does not show
shell_e2e_key '!' "TARVO SAMPLE MENUS!"
shell_e2e_key Escape "Save Changes"
e2e_key y

e2e_wait_for "Main Menu"
e2e_wait_row 2 "TARVO SAMPLE MENUS!"
[ ! -e "$E2E_DIR/tarvo.kbd" ] || e2e_fail "the shell left tarvo.kbd behind"
head -c 35 "$E2E_DIR/tarvo.cfg" | grep -qF "TARVO SAMPLE MENUS!" || e2e_fail "tarvo.cfg does not hold the new banner"

e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"
echo "ok"
