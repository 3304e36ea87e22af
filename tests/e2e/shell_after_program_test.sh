# What a program leaves behind does not reach the menu after it: keys typed
# while it ran open nothing, the terminal modes it changed (mouse tracking,
# wrapping, keypad, cursor, scroll region, origin and insert mode) are the shell's own again, and it ran as the
# terminal's foreground process group of its own; a hang-up meanwhile ends both.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
# pane_modes: the terminal modes tmux sees the program set
pane_modes() {
  e2e_pane '#{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag} #{wrap_flag} #{keypad_flag} #{keypad_cursor_flag}'\
' #{cursor_flag}'
}

# Keys typed while a program runs.
printf 'sleep 1\r\n' >"$E2E_DIR/C.SCR"
shell_e2e_start
e2e_key c
sleep 0.3
e2e_key a  # would open Tools
e2e_key b
sleep 1.5
e2e_wait_row 25 "Esc: Leave"
sleep 0.5
e2e_screen | grep -qF "Write the date to a file" && e2e_fail "a key typed during the program opened a menu"
e2e_row 25 | grep -qF "Esc: Back" && e2e_fail "a key typed during the program left the main menu"
shell_e2e_key a "Write the date to a file"  # the menu takes keys again
shell_e2e_key Escape "Main Menu"
e2e_key Escape
e2e_wait_exit

# A program that turns mouse tracking, keypad and cursor-key modes on and
# wrapping and the cursor off, and ends.
cat >"$E2E_DIR/C.SCR" <<'SCRIPT'
printf '\033[?1000h\033[?1006h\033[?7l\033[?1h\033=\033[?25l\033[5 q\033[31;44m\033(0'
read -r a b c d pgrp sess tty tpgid rest </proc/self/stat; echo "$$ $pgrp $tpgid" >JOB
SCRIPT
# Without the shell's own mouse mode, so that the program's tracking left on would show.
shell_e2e_start --no-mouse
before=$(pane_modes)
e2e_key c
e2e_poll 10 test -s "$E2E_DIR/JOB" || e2e_fail "the program did not run"
e2e_wait_row 25 "Esc: Leave"
sleep 0.5
e2e_assert_eq "$before" "$(pane_modes)" \
  "the terminal modes after the program (mouse any, standard, SGR, wrap, keypad, cursor keys, cursor)"
e2e_assert_eq "0 0 0" "$(pane_modes | cut -d' ' -f1-3)" "mouse tracking after the program"
e2e_row 25 | grep -qF "Esc: Leave" || e2e_fail "the menu was not repainted"
read -r pid pgrp tpgid <"$E2E_DIR/JOB"
e2e_assert_eq "$pid" "$pgrp" "the program's process group is its own"
e2e_assert_eq "$pid" "$tpgid" "the terminal's foreground group while the program ran"
shell_e2e_key a "Write the date to a file"  # the terminal is the shell's again
shell_e2e_key Escape "Main Menu"
e2e_key Escape
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"

# A program that leaves a scroll region, origin mode and insert mode (a
# script line, and a full-screen program killed mid-way on its own screen):
# the menu after it is the whole menu, its clock ticks in place, keys act.
# whole_screen: the screen with the clock's digits and blinking colon masked
whole_screen() { e2e_screen | sed '1s/[0-9]/#/g; 1s/:/ /g'; }
margins_and_modes() {
  e2e_pane '#{scroll_region_upper} #{scroll_region_lower} #{origin_flag} #{insert_flag}'
}
wreckers=(
  'printf '\''\033[?6h\033[5;10r\033[4h'\'
  'printf '\''\033[?1049h\033[?6h\033[5;10r\033[4h'\''; kill -KILL $$'
)
for wrecker in "${wreckers[@]}"; do
  printf '%s\r\n' "$wrecker" >"$E2E_DIR/C.SCR"
  shell_e2e_start --no-mouse
  menu=$(whole_screen)
  e2e_key c
  if [[ $wrecker == *kill* ]]; then
    e2e_wait_for "ended with exit status 137. Press any key to return to the menu."
    e2e_key Space
  fi
  e2e_wait_row 25 "Esc: Leave"
  sleep 2.2  # the clock's colon blinks twice
  e2e_assert_eq "0 24 0 0" "$(margins_and_modes)" "scroll region, origin and insert mode after [$wrecker]"
  e2e_assert_eq "$menu" "$(whole_screen)" "the menu after [$wrecker]"
  e2e_row 1 | grep -qE '^╔═══ [0-9]{1,2}[: ][0-9]{2} [ap]m ═+ [0-9]{2}-[0-9]{2}-[0-9]{4} ═+╗$' ||
    e2e_fail "the clock's row after [$wrecker]"
  shell_e2e_key a "Write the date to a file"
  shell_e2e_key Escape "Main Menu"
  e2e_key Escape
  e2e_wait_exit
done

# A hang-up while a program runs (the terminal closed under it) ends the
# program and the shell both, the shell as its session's leader, as when it is
# a user's login shell: nothing is left running without a terminal.
printf 'echo $$ >JOB; exec sleep 47\r\n' >"$E2E_DIR/C.SCR"
rm -f "$E2E_DIR/JOB"
e2e_tmux respawn-pane -k -t "$E2E_SESSION" -c "$E2E_DIR" "exec $(e2e_quote "$E2E_BUILD/tarvo")"
e2e_wait_for "Main Menu"
e2e_wait_row 25 "Esc: Leave"
shell_pid=$(e2e_pane '#{pane_pid}')
e2e_key c
e2e_poll 10 test -s "$E2E_DIR/JOB" || e2e_fail "the program did not run"
program_pid=$(cat "$E2E_DIR/JOB")
e2e_poll 5 grep -q '^sleep' "/proc/$program_pid/comm" 2>/dev/null || e2e_fail "the program is not the sleep"
e2e_tmux respawn-pane -k -t "$E2E_SESSION" "sleep 86400"
e2e_poll 5 sh -c '! kill -0 "$1" 2>/dev/null' sh "$program_pid" || e2e_fail "the program outlived the hang-up"
e2e_poll 5 sh -c '! kill -0 "$1" 2>/dev/null' sh "$shell_pid" || e2e_fail "the shell outlived the hang-up"
echo "ok"
