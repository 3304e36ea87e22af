# tarvo3 on a fixture menu: a title edited in place is on the screen and, after
# the save prompt, in the menu file.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell

# One program choice "Games", written from the 66-byte record layout.
printf '%-25s%s%s%s%-18s%-11s%s%-8s' "Games" P N C '\GAMES' "PLAY" N "" >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 4 "A. Games"
e2e_type " X2"
e2e_wait_row 4 "A. Games X2"
e2e_key Escape
e2e_wait_row 25 "Save changes (Y/N)?"
e2e_key y
e2e_wait_exit
e2e_assert_bytes "$E2E_META/kbd.seen" "83"
record=$(head -c 25 "$E2E_DIR/MAINMENU.VAR")
e2e_assert_eq "Games X2                 " "$record" "the title in the menu file"
e2e_assert_eq 66 "$(wc -c <"$E2E_DIR/MAINMENU.VAR" | tr -d ' ')" "size of the menu file"
echo "menu editing: ok"
