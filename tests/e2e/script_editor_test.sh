# tarvo3's script editor as a user meets it: F3 on a program choice of the
# main menu, two command lines added, Escape and "Y"; the script file and the
# marked choice are then on disk.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell

# Choice A of the main menu: the program "Games" on drive C in \GAMES, run by PLAY.
printf '%-25s%s%s%s%-18s%-11s%s%-8s' "Games" P N C '\GAMES' PLAY N "" >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
e2e_wait_row 4 "Games"

e2e_key F3
e2e_wait_row 1 "*** SCRIPT:  Games ***"
e2e_wait_row 2 "Enter a SCRIPT of up to 20 lines and 70 characters per line."
e2e_wait_row 4 " A. C:"
e2e_wait_row 5 " B. cd \\GAMES"
e2e_wait_row 6 " C. PLAY"
e2e_wait_row 24 "ESC to Exit/Save    F1 for Help    F7 to Insert    F9 to Delete"

# The editor starts on the last line; Down goes to line D.
e2e_key Down
e2e_wait_cursor 5 7
# A typed blank does not change the screen's text, only the cursor's place.
e2e_type "echo"
e2e_key Space
e2e_wait_cursor 10 7
e2e_type "one"
e2e_key Enter
e2e_wait_cursor 5 8
e2e_type "echo"
e2e_key Space
e2e_wait_cursor 10 8
e2e_type "two"
e2e_key Escape
e2e_wait_row 25 "Save Changes (Y/N)?"
e2e_key y

# Back on the menu screen, with the choice's row marked as a script.
e2e_wait_row 4 "SCRIPT......"
e2e_wait_row 2 "Selection Title"
[ -e "$E2E_DIR/A.SCR" ] || e2e_fail "no A.SCR after saving the script: $(ls "$E2E_DIR")"
# C: / cd \GAMES / PLAY / echo one / echo two, each ended by CR LF.
e2e_assert_bytes "$E2E_DIR/A.SCR" \
  "67 58 13 10 99 100 32 92 71 65 77 69 83 13 10 80 76 65 89 13 10 101 99 104 111 32 111 110 101 13 10 101 99 104 111 32 116 119 111 13 10"

# The record of choice A: Drive one "»", Directory eighteen of them, Command blank.
e2e_assert_eq 66 "$(wc -c <"$E2E_DIR/MAINMENU.VAR" | tr -d ' ')" "size of MAINMENU.VAR"
e2e_assert_eq "$(printf '%-25s%s%s' Games P N | od -An -tu1 -v | tr -s ' \n' '  ' | sed 's/^ //; s/ $//') $(printf '175 %.0s' $(seq 19))32 32 32 32 32 32 32 32 32 32 32 78 32 32 32 32 32 32 32 32" \
  "$(e2e_bytes "$E2E_DIR/MAINMENU.VAR")" "record of choice A"

# Nothing is unsaved now: Escape leaves at once and hands "S" back to the shell.
e2e_key Escape
e2e_wait_exit
e2e_shell_ran || e2e_fail "TARVO.EXE did not run after Escape on the main menu"
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
echo "script editor: ok"
