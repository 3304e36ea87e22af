# For a screen reader: the terminal's cursor stands on what has the focus after
# every key, and with --screen-reader nothing is sent while nobody types (no
# clock, no blinking), the cursor is shown and the highlighted choice has a ">".
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
shell_e2e_setup "$1"

# idle_bytes SECONDS: what the program sent in that many seconds of nobody typing
idle_bytes() {
  local before
  sleep 0.3
  before=$(e2e_output_size)
  sleep "$1"
  echo $(($(e2e_output_size) - before))
}

# steady_top_line KEY...: sends the keys 0.7 s apart; the top line (a clock
# whose colon would blink) is the same after each. Its numbers and the frame's
# runs of lines around them are left out of the comparison, so that a minute
# or an hour that changes between two looks is no fault, while a blinking colon
# (":" against " ") still is.
steady_part_of_row() { e2e_row "$1" | sed -E 's/[0-9]+/N/g; s/═+/═/g'; }
steady_top_line() {
  local key top
  top=$(steady_part_of_row 1)
  for key in "$@"; do
    sleep 0.7
    e2e_key "$key"
    sleep 0.2
    e2e_assert_eq "$top" "$(steady_part_of_row 1)" "the top line after $key"
  done
}

e2e_start "$E2E_BUILD/tarvo" --screen-reader
e2e_wait_for "Main Menu"
e2e_wait_row 13 " >A  Tools"
e2e_wait_cursor 26 13
e2e_assert_eq 1 "$(e2e_pane '#{cursor_flag}')" "cursor shown"
bytes=$(idle_bytes 3)
e2e_assert_eq 0 "$bytes" "bytes sent in 3 idle seconds"
steady_top_line Down Up Down Up
# A walk: Down, Down, Up, into Tools, Down, back; the cursor on each highlighted letter.
for step in "Down 26 14" "Down 26 15" "Up 26 14" "Home 26 13" "a 26 13" "Down 26 14" "Escape 26 13"; do
  read -r key column row <<<"$step"
  e2e_key "$key"
  e2e_wait_cursor "$column" "$row"
  e2e_wait_row "$row" " >"
done
e2e_key Escape
e2e_wait_exit

e2e_start env TARVO_SCREEN_READER=1 "$E2E_BUILD/tarvo"
e2e_wait_row 13 " >A  Tools"
e2e_key Escape
e2e_wait_exit
# tarvo3: a walk through the menu screen, its selection window and a question;
# the cursor stands on the field, the answer shown, the answer cell.
rm -f "$E2E_DIR/TARVO.EXE"  # the link to the shell: the fake is written in its place, not through it
e2e_install_fake_shell
printf '%-25s%s%s%s%-18s%-11s%s%-8s' "Games" P N C '\GAMES' PLAY N "" >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start "$E2E_BUILD/tarvo3" --screen-reader
e2e_wait_row 4 "Games"
for step in "Down 5 5" "Up 10 4" "Tab 31 4" "Tab 47 7" "Tab 42 4" "BTab 47 7"; do
  read -r key column row <<<"$step"
  e2e_key "$key"
  e2e_wait_cursor "$column" "$row"
done
e2e_assert_eq 1 "$(e2e_pane '#{cursor_flag}')" "tarvo3's cursor shown in the selection window"
bytes=$(idle_bytes 3)
e2e_assert_eq 0 "$bytes" "tarvo3's bytes in 3 idle seconds"
e2e_key F9
e2e_wait_row 25 "Delete menu choice A (Y/N)?"
question_end=$(e2e_row 25 | sed 's/?.*//' | wc -c)   # the column of the "?"
e2e_wait_cursor $((question_end + 2)) 25              # the answer cell, a blank after it
e2e_key n
e2e_key Escape
e2e_wait_exit

# tarvo2: the cursor on each field Tab reaches, the colour cells too.
e2e_write_bytes tarvo.kbd '2'
e2e_start "$E2E_BUILD/tarvo2" --screen-reader
e2e_wait_row 2 "P R O G R A M   S E T U P"
e2e_wait_cursor 57 5                    # the end of the sample tree's banner title
for step in "Up 53 20" "Up 53 19" "Down 53 20" "Down 57 5"; do
  read -r key column row <<<"$step"
  e2e_key "$key"
  e2e_wait_cursor "$column" "$row"
done
bytes=$(idle_bytes 3)
e2e_assert_eq 0 "$bytes" "tarvo2's bytes in 3 idle seconds"
steady_top_line Up Down Up Down
e2e_key Escape
e2e_wait_exit
echo "screen reader: ok"
