# Under GNU screen (run in the tmux pane, the programs in its window with
# TERM=screen): screen holds a lone Escape while a program has the mouse
# reported, so the mouse is off by default there and Escape acts at once: an
# edit, Escape, and the save question shows within a second. TARVO_MOUSE=1
# asks for the mouse all the same, and clicks then reach the shell.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
command -v screen >/dev/null 2>&1 || e2e_skip "GNU screen is not installed"
shell_e2e_setup "$1"
printf 'startup_message off\nterm screen\n' >"$E2E_META/screenrc"
export SCREENDIR=$E2E_META/screens
mkdir -p -m 700 "$SCREENDIR"

e2e_start screen -c "$E2E_META/screenrc" "$E2E_BUILD/tarvo"
e2e_wait_row 25 "Esc: Leave"
e2e_assert_eq 0 "$(e2e_mouse_mode)" "mouse mode under screen"
shell_e2e_key a "Write the date to a file"
e2e_wait_row 25 "Esc: Back"
shell_e2e_key F3 "Menu Level 2: TOOLS"
e2e_key End
sleep 0.3  # End moves only the cursor
shell_e2e_key '!' "Write the date to a file!"
e2e_key Escape
e2e_wait_for "Save changes" 1
e2e_key n
e2e_wait_for "Main Menu"               # the editor's
e2e_key Escape
e2e_wait_row 25 "Esc: Back"            # the shell, back on Tools
e2e_key Escape
e2e_wait_row 25 "Esc: Leave"
e2e_key Escape
e2e_wait_exit

e2e_start screen -c "$E2E_META/screenrc" env TARVO_MOUSE=1 "$E2E_BUILD/tarvo"
e2e_wait_row 25 "Esc: Leave"
e2e_wait_mouse_mode 1 "with TARVO_MOUSE=1 under screen"
e2e_click 25 27                        # "F1: Help"
e2e_wait_for "Press any key to return to the menu"
e2e_key q
e2e_wait_row 25 "Esc: Leave"
e2e_click 25 41                        # "Esc: Leave": a click is a key, not held
e2e_wait_exit
echo "GNU screen: ok"
