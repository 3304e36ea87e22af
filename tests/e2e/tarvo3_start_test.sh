# tarvo3 started by hand (refused start) and from the menu shell (normal start).
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3

# By hand, without the menu shell in the directory: nothing on the terminal,
# nothing written, a hint on stderr, status 0.
e2e_start tarvo3
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of a refused start without TARVO.EXE"
e2e_assert_eq 0 "$(e2e_output_size)" "bytes sent to the terminal by a refused start"
e2e_assert_eq 1 "$(e2e_stderr | wc -l | tr -d ' ')" "lines on stderr"
e2e_stderr | grep -q "menu shell" || e2e_fail "the hint does not point to the menu shell: $(e2e_stderr)"
e2e_assert_eq "" "$(ls -A "$E2E_DIR")" "files in the directory after a refused start"

# By hand, with the menu shell present: still nothing drawn, and the shell is
# handed Ctrl+T (byte 20) alone.
e2e_install_fake_shell
e2e_start tarvo3
e2e_wait_exit
e2e_shell_ran || e2e_fail "TARVO.EXE did not run after a refused start"
e2e_assert_eq 0 "$(e2e_output_size)" "bytes sent to the terminal by a refused start"
e2e_assert_bytes "$E2E_META/kbd.seen" "20"

# From the menu shell: start key "3" and the name terminator "»" (175), the main
# menu present. The menu screen appears; Escape hands "S" back.
rm -f "$E2E_DIR/tarvo.kbd" "$E2E_META/kbd.seen" "$E2E_META/shell.ran"
e2e_write_bytes tarvo.kbd '3\257'
: >"$E2E_DIR/MAINMENU.VAR"
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
[ -e "$E2E_DIR/tarvo.kbd" ] && e2e_fail "tarvo.kbd was not taken in at the start"
e2e_key Escape
e2e_wait_exit
e2e_shell_ran || e2e_fail "TARVO.EXE did not run after Escape on the main menu"
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
e2e_assert_eq 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the hand-back"
echo "tarvo3 start: ok"
