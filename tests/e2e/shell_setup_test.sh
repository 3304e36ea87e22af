# The program setup from the shell: the banner title is changed and saved, and
# the shell, started again by the setup, shows the new banner.
source "$(dirname "$0")/lib.sh"

# The sample tree in the test directory, TARVO.EXE linked to the built shell.
# shell_e2e_setup BUILD-DIR
shell_e2e_setup() {
  e2e_init "$1"
  e2e_require tarvo
  e2e_require tarvo-sample
  "$E2E_BUILD/tarvo-sample" "$E2E_DIR"
  ln -s "$E2E_BUILD/tarvo" "$E2E_DIR/TARVO.EXE"
}

# shell_e2e_require_editor NAME: skips the test while the editor is not built
# (a program that does not answer --version is not the editor yet).
shell_e2e_require_editor() {
  if [ ! -x "$E2E_BUILD/$1" ] || ! "$E2E_BUILD/$1" --version >/dev/null 2>&1; then
    e2e_skip "$1 not built yet"
  fi
}

# shell_e2e_start: the shell on the main menu of the sample tree
shell_e2e_start() {
  e2e_start "$E2E_BUILD/tarvo"
  e2e_wait_for "Main Menu"
  e2e_wait_row 25 "Esc: Leave"
}

# shell_e2e_key KEY TEXT: sends a key and waits until the screen shows TEXT
shell_e2e_key() {
  e2e_key "$1"
  e2e_wait_for "$2"
}

shell_e2e_setup "$1"
shell_e2e_require_editor tarvo2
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
