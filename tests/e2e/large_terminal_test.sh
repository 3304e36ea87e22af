# On a terminal larger than 80x25 (a 101x31 pane) the screen stands in its
# middle, 3 rows down and 10 columns in, and a click counts from there: on a
# choice of the shell, on a key-line label of tarvo2. Back at 80x25 it fills
# the pane again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
shell_e2e_setup "$1"
e2e_tmux resize-window -t "$E2E_SESSION" -x 101 -y 31

e2e_start "$E2E_BUILD/tarvo"
e2e_wait_row 5 "TARVO SAMPLE MENUS"
e2e_row 4 | grep -q '^          ╔═══ ' || e2e_fail "the top line is not 10 columns in"
e2e_assert_eq "" "$(e2e_row 3 | tr -d ' ')" "the row above the screen"
e2e_wait_cursor 36 16                  # the highlighted choice's letter: column 26, row 13 of the screen
e2e_click 17 40                        # choice B
e2e_wait_cursor 36 17
shell_e2e_key F2 "P R O G R A M   S E T U P"
e2e_click 25 45                        # "F1 for Help" on the screen's row 22
e2e_wait_for "Press any key"
e2e_key Space
e2e_wait_row 25 "Esc to Exit/Save"
e2e_key Escape
e2e_wait_row 28 "Esc: Leave"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_row 25 "Esc: Leave"
e2e_wait_cursor 26 13
e2e_key Escape
e2e_wait_exit
echo "large terminal: ok"
