# Whatever ends a program, the terminal is given back: normal screen, visible
# cursor, echo and line editing on.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_require tarvo2
e2e_require tarvo
e2e_install_fake_shell
: >"$E2E_DIR/MAINMENU.VAR"

expect_restored() {
  local how=$1
  e2e_assert_eq 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after $how"
  e2e_assert_eq 1 "$(e2e_pane '#{cursor_flag}')" "cursor visible after $how"
  e2e_assert_eq on "$(e2e_stty_flag echo)" "echo after $how"
  e2e_assert_eq on "$(e2e_stty_flag icanon)" "icanon after $how"
}

start_menu_editor() {
  e2e_write_bytes tarvo.kbd '3\257'
  e2e_start tarvo3
  e2e_wait_row 1 "Main Menu"
  e2e_assert_eq 1 "$(e2e_pane '#{alternate_on}')" "alternate screen while tarvo3 runs"
}

# A normal end (Escape hands back to the shell).
start_menu_editor
e2e_key Escape
e2e_wait_exit
expect_restored "the hand-back"

# The signals that end a program, and fatal ones: each ends tarvo3 with the
# signal's own default action once the terminal is restored.
for signal in TERM HUP INT SEGV ABRT; do
  start_menu_editor
  e2e_signal "$signal"
  e2e_wait_exit
  e2e_assert_eq "$((128 + $(kill -l "$signal")))" "$(e2e_status)" "exit status after SIG$signal"
  expect_restored "SIG$signal"
done

# The setup program and the menu shell restore the terminal the same way.
start_setup() {
  e2e_write_bytes tarvo.kbd '2'
  e2e_start tarvo2
  e2e_wait_row 2 "P R O G R A M   S E T U P"
}
start_shell() {
  e2e_start tarvo
  e2e_wait_row 25 "Esc: Leave"
}
for program in setup shell; do
  for signal in TERM HUP INT; do
    "start_$program"
    e2e_signal "$signal"
    e2e_wait_exit
    e2e_assert_eq "$((128 + $(kill -l "$signal")))" "$(e2e_status)" "exit status of the $program after SIG$signal"
    expect_restored "SIG$signal to the $program"
  done
done

# A real crash inside the program: tarvo3 again with the test-only crash key
# (Ctrl+\ raises SIGSEGV), made from the build's own commands with only the
# terminal backend compiled anew.
build_crash_key_tarvo3() {
  local out=$E2E_ROOT/crash commands compile link
  command -v ninja >/dev/null 2>&1 && [ -f "$E2E_BUILD/build.ninja" ] || return 1
  commands=$(cd "$E2E_BUILD" && ninja -t commands tarvo3) || return 1
  compile=$(grep -E -- '-c [^ ]*/src/platform/terminal/terminal_console\.cpp$' <<<"$commands") || return 1
  link=$(grep -E -- ' -o tarvo3 ' <<<"$commands") || return 1
  mkdir -p "$out"
  compile=$(sed -E 's/ -MD -MT [^ ]+ -MF [^ ]+//; s| -o [^ ]+| -DTARVO_CRASH_KEY=1 -o '"$out"'/terminal_console.cpp.o|' <<<"$compile")
  link=$(sed -E 's/^: && //; s/ && :$//; s| -o tarvo3 | -o '"$out"'/tarvo3 |; s| libtarvo_terminal\.a | '"$out"'/libtarvo_terminal.a |' <<<"$link")
  (
    cd "$E2E_BUILD" &&
      eval "$compile" &&
      cp libtarvo_terminal.a "$out/" &&
      ar r "$out/libtarvo_terminal.a" "$out/terminal_console.cpp.o" 2>/dev/null &&
      eval "$link"
  ) >&2 || return 1
  echo "$out/tarvo3"
}

if crash_tarvo3=$(build_crash_key_tarvo3); then
  e2e_write_bytes tarvo.kbd '3\257'
  e2e_start "$crash_tarvo3"
  e2e_wait_row 1 "Main Menu"
  e2e_key 'C-\'
  e2e_wait_exit
  e2e_assert_eq 139 "$(e2e_status)" "exit status after the crash key (SIGSEGV)"
  expect_restored "a crash"
else
  echo "note: the crash key was not tested (needs a Ninja build directory)"
fi
echo "terminal restore: ok"
