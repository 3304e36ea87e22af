# Helpers of the shell's end-to-end tests, on top of lib.sh.

# The sample tree in the test directory, TARVO.EXE linked to the built shell.
# shell_e2e_setup BUILD-DIR
shell_e2e_setup() {
  e2e_init "$1"
  e2e_require tarvo
  e2e_require tarvo-sample
  "$E2E_BUILD/tarvo-sample" "$E2E_DIR"
  ln -s "$E2E_BUILD/tarvo" "$E2E_DIR/TARVO.EXE"
}

# shell_e2e_start [ARGS...]: the shell on the main menu of the sample tree
shell_e2e_start() {
  e2e_start "$E2E_BUILD/tarvo" "$@"
  e2e_wait_for "Main Menu"
  e2e_wait_row 25 "Esc: Leave"
}

# shell_e2e_key KEY TEXT: sends a key and waits until the screen shows TEXT
shell_e2e_key() {
  e2e_key "$1"
  e2e_wait_for "$2"
}

# shell_e2e_edit_tools_title: from the main menu, opens Tools, starts the menu
# editor on it (F3), adds "!" to the title of its choice A, saves, and leaves
# the editor from its main menu
shell_e2e_edit_tools_title() {
  shell_e2e_key a "Write the date to a file"
  e2e_wait_row 25 "Esc: Back"
  shell_e2e_key F3 "Menu Level 2: TOOLS"
  e2e_assert_eq "Tools" "$(tr -d '\r' <"$E2E_DIR/tarvo.tmp")" "tarvo.tmp"

  e2e_key End
  sleep 0.3  # End moves only the cursor, which the screen text does not show
  shell_e2e_key '!' "Write the date to a file!"
  shell_e2e_key Escape "Save changes"
  e2e_key y
  e2e_wait_for "Main Menu"
  e2e_key Escape
}
