# tarvo2 started by the menu shell: the banner title and one colour changed,
# saved with Y; the record is on disk, tarvo.tmp is gone and "S" is handed back.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo2
e2e_install_fake_shell

e2e_write_bytes tarvo.kbd '2'
e2e_write_bytes tarvo.tmp 'Main\r\n'
e2e_start tarvo2
e2e_wait_row 2 "P R O G R A M   S E T U P"
e2e_wait_row 5 "[TARVO "
[ -e "$E2E_DIR/tarvo.cfg" ] || e2e_fail "no tarvo.cfg written with the defaults at the start"

# The title: two characters appended at the end of "TARVO".
e2e_type "ab"
e2e_wait_row 5 "[TARVOab "
# Up from the title goes to field 20 (Password Windows background): Green -> Cyan.
e2e_key Up
e2e_key Right
e2e_wait_row 20 "Cyan"
e2e_key Escape
e2e_wait_row 23 "Save Changes"
e2e_type "y"
e2e_wait_exit

e2e_shell_ran || e2e_fail "TARVO.EXE did not run after saving"
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
[ -e "$E2E_DIR/tarvo.tmp" ] && e2e_fail "tarvo.tmp was not deleted"
# Return to Main Menu is stored as shown, "0" (No).
expected=$(printf 'TARVOab%28s%13s%8s%8s2 110155 157 154 152 151 153 ' '' '' '' '')
e2e_assert_eq "$expected" "$(cat "$E2E_DIR/tarvo.cfg")" "tarvo.cfg"
e2e_assert_eq 93 "$(wc -c <"$E2E_DIR/tarvo.cfg" | tr -d ' ')" "size of tarvo.cfg"
echo "setup save: ok"
