# The end-to-end harness itself: pane size and terminal, keys one at a time,
# exit status, stderr, output recording, signals, and the fake menu shell.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# An 80x25 pane with the terminal type the programs are tested under.
e2e_start sh -c 'printf "term=%s size=%s\n" "$TERM" "$(stty size)"; echo oops >&2; read line; echo "got=$line"; read x; exit 7'
e2e_wait_for "term=${E2E_TERM:-tmux-256color} size=25 80"
e2e_assert_eq "80x25" "$(e2e_pane '#{pane_width}x#{pane_height}')" "pane size"
e2e_type "ab"
e2e_key Enter
e2e_wait_row 3 "got=ab"
e2e_key Enter
e2e_wait_exit
e2e_assert_eq 7 "$(e2e_status)" "exit status"
e2e_assert_eq "oops" "$(e2e_stderr)" "stderr"
e2e_assert_eq on "$(e2e_stty_flag icanon)" "icanon after a well-behaved program"

# Named keys arrive as the terminal description says (kf1 of tmux-256color is ESC O P).
e2e_start sh -c 'stty raw -echo; dd bs=1 count=3 2>/dev/null | od -An -tu1; stty sane'
e2e_key F1
e2e_wait_for "27  79  80"
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the key reader"

# A program left with a broken terminal is seen as such.
e2e_start sh -c 'stty -echo -icanon'
e2e_wait_exit
e2e_assert_eq off "$(e2e_stty_flag echo)" "echo after stty -echo"
e2e_assert_eq off "$(e2e_stty_flag icanon)" "icanon after stty -icanon"

# Output recording: a silent program sends nothing.
e2e_start sh -c 'exit 0'
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_output_size)" "bytes sent by a silent program"
e2e_start sh -c 'printf hello'
e2e_wait_exit
[ "$(e2e_output_size)" -ge 5 ] || e2e_fail "output of printf hello was not recorded"

# Signals reach the program started last, and its death by signal shows.
e2e_start sleep 60
e2e_signal TERM
e2e_wait_exit
e2e_assert_eq 143 "$(e2e_status)" "exit status after SIGTERM"

# The fake menu shell records the key it was handed.
e2e_install_fake_shell
e2e_start sh -c 'printf "S" > tarvo.kbd; exec ./TARVO.EXE'
e2e_wait_exit
e2e_shell_ran || e2e_fail "TARVO.EXE did not run"
e2e_assert_bytes "$E2E_META/kbd.seen" "83"

# A wait for text that never comes fails, with the screen shown.
if (E2E_TIMEOUT=1 e2e_wait_for "never shown" 2>/dev/null); then
  e2e_fail "e2e_wait_for did not fail"
fi
echo "harness: ok"
