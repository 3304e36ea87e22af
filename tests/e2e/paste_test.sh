# A paste at the terminal (tmux's bracketed paste under TERM=tmux-256color)
# types whole: 70 characters fill a script line; a paste never answers the
# question on the screen.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell
term=${E2E_TERM:-tmux-256color}
infocmp -x "$term" 2>/dev/null | grep -q 'BE=' || e2e_skip "TERM=$term has no bracketed paste (BE)"

printf '%-25s%s%s%s%-18s%-11s%s%-8s' "Games" P N C '\GAMES' PLAY N "" >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 4 "Games"
e2e_key F3
e2e_wait_row 6 " C. PLAY"
e2e_key Down
e2e_wait_cursor 5 7

line="echo 'seventy characters pasted at once into one line of the script' o"
e2e_assert_eq 70 "${#line}" "length of the pasted line"
e2e_paste "$line"
e2e_wait_row_is 7 " D. $line"

# The question is on the screen; a pasted "n" does not answer it, a typed "y" does.
e2e_key Escape
e2e_wait_row 25 "Save Changes (Y/N)?"
e2e_paste "n"
sleep 0.3
e2e_wait_row 25 "Save Changes (Y/N)?" 1
e2e_key y
e2e_wait_row 4 "SCRIPT......"
e2e_assert_eq "C:|cd \\GAMES|PLAY|$line|" "$(tr -d '\r' <"$E2E_DIR/A.SCR" | tr '\n' '|')" "A.SCR"

e2e_key Escape
e2e_wait_exit
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
echo "paste: ok"
