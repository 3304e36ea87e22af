# Keys typed ahead and the mouse in tarvo3 and tarvo2, as a terminal sends
# them: a word in one burst lands whole, Enter in a burst goes on to the next
# field, a Y sent with the key that opens the delete question does not answer
# it, a held Down (50 repeats at once) stops with the burst; clicks put the
# cursor on a field, answer a question and pick a colour.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_require tarvo2
e2e_install_fake_shell
_no_question() { ! e2e_row 25 | grep -qF "(Y/N)?"; }
term=${E2E_TERM:-tmux-256color}
mouse=1
infocmp -1 "$term" 2>/dev/null | grep -q 'kmous=' || mouse=0

: >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
e2e_wait_cursor 5 4
e2e_burst "Letters"
e2e_wait_row_is 4 " A. Letters"
e2e_burst $'\rx'                       # Enter, then a letter in the password column
e2e_wait_row 4 "$(printf ' A. %-26s*' Letters)"
e2e_key Enter && e2e_wait_cursor 47 7  # the Menu/Program window: on its answer "Program"
# F9 and a Y at once: the question appears and stays unanswered.
e2e_tmux send-keys -t "$E2E_SESSION" F9 y
e2e_wait_row 25 "Delete menu choice A (Y/N)?"
sleep 0.5
e2e_wait_row 25 "Delete menu choice A (Y/N)?" 1
[ "$(e2e_row 4 | cut -c5-11)" = "Letters" ] || e2e_fail "choice A went"
e2e_key n
e2e_poll "$E2E_TIMEOUT" _no_question || e2e_fail "n did not answer the question"
e2e_key Escape
e2e_wait_row 25 "Save changes"
e2e_key y
e2e_wait_exit
e2e_assert_eq "Letters" "$(head -c 7 "$E2E_DIR/MAINMENU.VAR")" "the saved title"

# Twenty choices; a held Down: 50 repeats in one burst move one row.
for n in $(seq 1 20); do printf '%-25s%s%s%s%-18s%-11s%s%-8s' "Choice $n" P N C '\' RUN N ""; done >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 4 "Choice 1"
e2e_wait_cursor 13 4                   # at the end of A's title
e2e_tmux send-keys -t "$E2E_SESSION" -N 50 Down
e2e_wait_cursor 13 5
sleep 0.5
e2e_wait_cursor 13 5 1                 # and it stays there

if [ "$mouse" = 1 ]; then
  e2e_click 7 70                       # the command of choice D
  e2e_wait_cursor 67 7                 # at the end of its text, as the field editor starts
  e2e_click 9 35                       # the password of choice F
  e2e_wait_cursor 31 9
  e2e_click 4 2                        # A's letter: its row, in the same column
  e2e_wait_cursor 31 4
  e2e_burst "pw"
  e2e_wait_row 4 "**"
  e2e_key Escape
  e2e_wait_row 25 "Save changes"
  e2e_click 25 18                      # the Y of "(Y/N)"
  e2e_wait_exit
  e2e_assert_eq "PW" "$(head -c 66 "$E2E_DIR/MAINMENU.VAR" | cut -c59-60)" "the password saved by a click on Y"

  # tarvo2: a click on the banner's foreground cell, a second turns its colour on.
  e2e_write_bytes tarvo.kbd '2'
  rm -f "$E2E_DIR/tarvo.cfg"
  e2e_start tarvo2
  e2e_wait_row 2 "P R O G R A M   S E T U P"
  colours() { od -An -tx1 -j69 -N24 "$E2E_DIR/tarvo.cfg" | tr -d ' \n'; }
  e2e_poll "$E2E_TIMEOUT" test -s "$E2E_DIR/tarvo.cfg" || e2e_fail "no tarvo.cfg written with the defaults"
  defaults=$(colours)
  before=$(e2e_row 15)
  e2e_click 15 20
  e2e_click 15 20
  _row_15_changed() { [ "$(e2e_row 15)" != "$before" ]; }
  e2e_poll "$E2E_TIMEOUT" _row_15_changed || e2e_fail "the colour did not change"
  e2e_key Escape
  e2e_wait_row 23 "Save Changes"
  e2e_click 23 18                      # Y
  e2e_wait_exit
  [ "$(colours)" != "$defaults" ] || e2e_fail "the colour picked by clicks was not saved"

  # The mouse left to the terminal: the mode stays off, the reports it sends anyway act on nothing.
  e2e_write_bytes tarvo.kbd '3\257'
  e2e_start tarvo3 --no-mouse
  e2e_wait_row 4 "Choice 1"
  e2e_assert_eq 0 "$(e2e_mouse_mode)" "tarvo3's mouse mode with --no-mouse"
  e2e_click 7 70
  e2e_key Down
  e2e_wait_cursor 13 5
  e2e_key Escape
  e2e_wait_exit
fi
echo "editor input: ok"
