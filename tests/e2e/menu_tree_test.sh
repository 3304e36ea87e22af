# tarvo3 across the tree: build two levels below the main menu, move a sub-menu
# choice to another letter (its own sub-menu file follows it), leave, start
# again on that sub-menu and find the choice under its new letter.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell

# add_sub_menu TITLE HEADING: types TITLE into the choice, makes it a menu and
# opens it with F3, whose heading is HEADING.
add_sub_menu() {
  e2e_type "$1"
  e2e_key Tab
  e2e_key Tab
  e2e_wait_for "Is this choice a Menu or a Program?"
  e2e_key m
  e2e_wait_row 4 "MENU...."
  e2e_key F3
  e2e_wait_row 1 "$2"
}

e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
add_sub_menu "Apps" "Menu Level 2: APPS"
add_sub_menu "Edit" "Menu Level 3: EDIT"
e2e_type "Inner"
e2e_key Escape
e2e_wait_row 25 "Save changes (Y/N)?"
e2e_key y
e2e_wait_row 1 "Menu Level 2: APPS"
[ -f "$E2E_DIR/AA.VAR" ] || e2e_fail "AA.VAR was not written"

e2e_key F7
e2e_wait_row 25 "where you wish move choice A:"
e2e_key d
e2e_wait_row 7 "D. Edit"
e2e_key Escape
e2e_wait_row 1 "Main Menu"
e2e_key Escape
e2e_wait_exit
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
[ -f "$E2E_DIR/AD.VAR" ] || e2e_fail "the sub-menu file did not follow its choice to AD.VAR"
[ -f "$E2E_DIR/AA.VAR" ] && e2e_fail "AA.VAR is still there after the move"

# Again, as the shell opens sub-menu A.
rm -f "$E2E_META/kbd.seen" "$E2E_META/shell.ran"
printf 'Apps\r\n' >"$E2E_DIR/tarvo.tmp"
e2e_write_bytes tarvo.kbd '3A\257'
e2e_start tarvo3
e2e_wait_row 1 "Menu Level 2: APPS"
e2e_wait_row 7 "D. Edit"
e2e_assert_eq " A." "$(e2e_row 4 | cut -c1-3)" "row of the letter the choice left"
e2e_key Escape  # up to the main menu, which the editor goes on with
e2e_wait_row 1 "Main Menu"
e2e_key Escape
e2e_wait_exit
echo "menu tree: ok"
