# On a terminal without colours (TERM=vt100, vt220) the programs show a
# monochrome screen with what the terminal has: the highlighted choice, the
# field being edited and the current field of the setup are in reverse video
# beside plain or bold neighbours, and a question's answer cell blinks; with
# the sample tree's colour setup file (vt100) and with the monochrome defaults
# of no setup file (vt220).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
shell_e2e_setup "$1"

# assert_reverse ROW COLUMN WHAT / assert_not_reverse ROW COLUMN WHAT
assert_reverse() { [[ " $(e2e_style "$1" "$2") " == *" reverse "* ]] || e2e_fail "$3 at $1,$2 is $(e2e_style "$1" "$2"), not reverse"; }
cursor_on_row() { [ "${1#*,}" = "$(e2e_cursor | sed 's/.*,//')" ]; }
wait_cursor_row() { e2e_poll "$E2E_TIMEOUT" cursor_on_row ",$1" || e2e_fail "the cursor is at $(e2e_cursor), not on row $1"; }
assert_not_reverse() { [[ " $(e2e_style "$1" "$2") " != *" reverse "* ]] || e2e_fail "$3 at $1,$2 is in reverse video"; }

for term in vt100 vt220; do
  infocmp "$term" >/dev/null 2>&1 || { echo "no terminfo entry for $term: passed over"; continue; }
  [ "$term" = vt220 ] && rm -f "$E2E_DIR/tarvo.cfg"
  e2e_set_term "$term"
  shell_e2e_start
  assert_reverse 13 27 "$term: the shell's highlighted choice"
  assert_not_reverse 14 27 "$term: the choice below it"
  e2e_key Down
  e2e_wait_cursor 26 14
  assert_reverse 14 27 "$term: the highlighted choice after Down"
  assert_not_reverse 13 27 "$term: the choice it left"

  shell_e2e_key F3 "Selection Title"
  e2e_wait_cursor 10 4                 # the end of the first choice's title
  assert_reverse 4 5 "$term: tarvo3's field being edited"
  assert_not_reverse 5 5 "$term: the title below it"
  e2e_key Down
  wait_cursor_row 5
  assert_reverse 5 5 "$term: tarvo3's field after Down"
  assert_not_reverse 4 5 "$term: the title it left"
  e2e_key F9
  e2e_wait_row 25 "(Y/N)?"
  answer=$(($(e2e_row 25 | sed "s/?.*//" | wc -c) + 2))   # the cell after the "?" and a blank
  [[ $(e2e_style 25 "$answer") == *blink* ]] || e2e_fail "$term: the answer cell is $(e2e_style 25 "$answer")"
  e2e_key n
  e2e_wait_row_is 25 "                                                                 Insert"
  e2e_key Escape
  e2e_wait_row 25 "Esc: Leave"

  shell_e2e_key F2 "P R O G R A M   S E T U P"
  wait_cursor_row 5
  assert_reverse 5 39 "$term: tarvo2's banner title field"
  assert_not_reverse 6 39 "$term: the field below it"
  e2e_key Down
  wait_cursor_row 6
  assert_reverse 6 39 "$term: tarvo2's field after Down"
  assert_not_reverse 5 39 "$term: the field it left"
  e2e_key Escape
  e2e_wait_row 25 "Esc: Leave"
  e2e_key Escape
  e2e_wait_exit
done
echo "monochrome: ok"
