# A waiting tarvo3 sleeps: almost no processor time, and an unchanged screen
# sends (almost) nothing; only the clock's seconds go out.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_install_fake_shell
: >"$E2E_DIR/MAINMENU.VAR"
e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
sleep 0.5

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$(e2e_pid)/stat"; }
seconds=4
ticks_before=$(cpu_ticks)
bytes_before=$(e2e_output_size)
sleep "$seconds"
ticks=$(($(cpu_ticks) - ticks_before))
bytes=$(($(e2e_output_size) - bytes_before))
hz=$(getconf CLK_TCK)
# Under 1 % of a core: fewer ticks than seconds * hz / 100.
[ $((ticks * 100)) -le $((seconds * hz)) ] ||
  e2e_fail "tarvo3 used $ticks ticks of $hz/s in ${seconds}s while waiting"
# A clock update is a cursor move and a few digits; a full redraw would be thousands.
[ "$bytes" -lt $((seconds * 150)) ] ||
  e2e_fail "tarvo3 sent $bytes bytes in ${seconds}s while nothing changed"

e2e_key Escape
e2e_wait_exit
echo "idle: ok ($ticks ticks, $bytes bytes in ${seconds}s)"
