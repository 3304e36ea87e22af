# The shell with the mouse (SGR reports sent to the pane as a terminal sends
# them): a click highlights a choice, a second click opens it, the wheel moves
# the highlight, a click on a key-line label is that key, in tarvo2 too. With --no-mouse or
# TARVO_MOUSE=0 the terminal's mouse mode stays off, so the terminal keeps
# the mouse for selecting text.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
shell_e2e_setup "$1"
term=${E2E_TERM:-tmux-256color}
infocmp -1 "$term" 2>/dev/null | grep -q 'kmous=' || e2e_skip "TERM=$term names no mouse (kmous)"

shell_e2e_start
e2e_assert_eq 1 "$(e2e_mouse_mode)" "mouse mode of the shell"
e2e_wait_cursor 26 13                  # on the letter of the highlighted choice A
e2e_click 14 40
e2e_wait_cursor 26 14
e2e_wheel down 5 5
e2e_wait_cursor 26 15
e2e_wheel up 5 5
e2e_wait_cursor 26 14
e2e_click 13 30
e2e_wait_cursor 26 13
e2e_click 13 30                        # the highlighted choice: it opens
e2e_wait_for "Write the date to a file"
e2e_click 25 39                        # "Esc: Back"
e2e_wait_for "Main Menu"
e2e_click 25 27                        # "F1: Help"
e2e_wait_for "Press any key to return to the menu"
e2e_click 6 5                          # closes it as a key does
e2e_wait_row_is 14 "                      ║  B  List the files              ║"  # the keys window is gone
# tarvo2's key line: each label is its key.
shell_e2e_key F2 "P R O G R A M   S E T U P"
e2e_click 22 35                        # "F1 for Help"
e2e_wait_for "Press any key"
e2e_key Space
e2e_wait_row 22 "Esc to Exit/Save"
e2e_click 22 60                        # "F10 to Restore Original Colors"
e2e_wait_row 23 "Restore Original Colors (Y/N)?"
e2e_key n
e2e_wait_row_is 23 "║                                                                             ║"
e2e_click 22 12                        # "Esc to Exit/Save"
e2e_wait_row 25 "Esc: Leave"
# Off while a program runs, on again after it.
printf 'sleep 0.5\r\n' >"$E2E_DIR/C.SCR"
e2e_key c
e2e_wait_mouse_mode 0 "while the program runs"
e2e_wait_mouse_mode 1 "after the program"
e2e_wait_row 25 "Esc: Leave"
e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_mouse_mode)" "mouse mode after the shell ended"

for off in --no-mouse TARVO_MOUSE=0; do
  if [ "$off" = --no-mouse ]; then
    e2e_start "$E2E_BUILD/tarvo" --no-mouse
  else
    e2e_start env TARVO_MOUSE=0 "$E2E_BUILD/tarvo"
  fi
  e2e_wait_for "Main Menu"
  e2e_wait_row 25 "Esc: Leave"
  e2e_assert_eq 0 "$(e2e_mouse_mode)" "mouse mode with $off"
  # Reports a terminal sends unasked act on nothing and type nothing.
  e2e_click 14 40
  e2e_key Down
  e2e_wait_cursor 26 14
  e2e_key Escape
  e2e_wait_exit
done
echo "shell mouse: ok"
