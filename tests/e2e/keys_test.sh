# Keys typed at the terminal reach tarvo3 as the PC keys it expects, under the
# two terminal types whose function and cursor keys differ.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell
: >"$E2E_DIR/MAINMENU.VAR"

for term in tmux-256color screen-256color; do
  e2e_set_term "$term"
  e2e_write_bytes tarvo.kbd '3\257'
  rm -f "$E2E_META/kbd.seen"
  e2e_start tarvo3
  e2e_wait_row 1 "Main Menu"
  e2e_wait_cursor 5 4                     # the title of choice A

  e2e_key Down && e2e_wait_cursor 5 5
  e2e_key Up && e2e_wait_cursor 5 4
  e2e_key Tab && e2e_wait_cursor 31 4     # the password column
  e2e_key BTab && e2e_wait_cursor 5 4

  # Ordinary keys, one outside ASCII ("é" is byte 130 of the code page).
  e2e_type "Ab"
  e2e_key "é"
  e2e_wait_row_is 4 " A. Abé"
  e2e_wait_cursor 8 4
  e2e_key Home && e2e_wait_cursor 5 4
  e2e_key End && e2e_wait_cursor 8 4
  e2e_key Left && e2e_wait_cursor 7 4
  e2e_key Del
  e2e_wait_row_is 4 " A. Ab"
  e2e_key Backspace
  e2e_wait_row_is 4 " A. A"
  e2e_wait_cursor 6 4

  # F1 opens the help, any key closes it.
  e2e_key F1
  e2e_wait_for "Press any key to continue."
  e2e_key Escape
  e2e_wait_row_is 5 " B."

  # Escape leaves; the changed menu is not saved.
  e2e_key Escape
  e2e_wait_row 25 "Save changes"
  e2e_key N
  e2e_wait_exit
  e2e_assert_bytes "$E2E_META/kbd.seen" "83"
  e2e_assert_eq "" "$(cat "$E2E_DIR/MAINMENU.VAR")" "MAINMENU.VAR after No under $term"
done
echo "keys: ok"
