# A restricted menu: the children's environment is scrubbed of what makes a
# shell run code of its own, SHELL is the menu shell itself once an exit
# password is set, Ctrl+C, Ctrl+\ and Ctrl+Z at the menu leave nothing, the
# writable menus are reported, and the shell works as a login shell.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
# shell_e2e_start_with COMMAND [ARGS...]: the shell started by the command, showing its screen
shell_e2e_start_with() {
  e2e_start "$@"
  e2e_wait_for "TARVO SAMPLE MENUS"
  e2e_wait_row 25 "Esc: Leave"
}
hostile=(BASH_ENV=/tmp/evil ENV=/tmp/evil SHELLOPTS=xtrace BASHOPTS=extdebug 'PS4=$(id)' CDPATH=/ 'GLOBIGNORE=*'
  IFS=/ 'BASH_FUNC_ls%%=() { id; }')
printf 'env >ENVOUT\r\n' >"$E2E_DIR/C.SCR"

# Without an exit password: the environment scrubbed, SHELL as it was.
shell_e2e_start_with env "${hostile[@]}" SHELL=/bin/bash LANG=C.UTF-8 "$E2E_BUILD/tarvo"
e2e_key c
e2e_poll 10 test -s "$E2E_DIR/ENVOUT" || e2e_fail "the script wrote no ENVOUT"
e2e_wait_row 25 "Esc: Leave"
for entry in "${hostile[@]}"; do
  name=${entry%%=*}
  grep -q "^${name}=" "$E2E_DIR/ENVOUT" && e2e_fail "$name reached the child"
done
for name in PATH HOME TERM LANG; do
  grep -q "^${name}=" "$E2E_DIR/ENVOUT" || e2e_fail "$name did not reach the child"
done
e2e_assert_eq "SHELL=/bin/bash" "$(grep '^SHELL=' "$E2E_DIR/ENVOUT")" "SHELL without an exit password"
grep -q '^LESSSECURE=' "$E2E_DIR/ENVOUT" && e2e_fail "LESSSECURE set without an exit password"
e2e_key Escape
e2e_wait_exit

# With an exit password "OUT" (bytes 49-56 of the setup record).
printf 'OUT     ' | dd of="$E2E_DIR/tarvo.cfg" bs=1 seek=48 conv=notrunc status=none
rm -f "$E2E_DIR/ENVOUT"
shell_e2e_start_with env SHELL=/bin/bash HOME=/root "$E2E_BUILD/tarvo"
# The test directory is ours to write, as it is for any user who owns the menus.
e2e_wait_for "The menus can be changed by this user: the exit password does not keep"
e2e_key Space
e2e_wait_change "$(e2e_screen)"
e2e_key c
e2e_poll 10 test -s "$E2E_DIR/ENVOUT" || e2e_fail "the script wrote no ENVOUT"
e2e_wait_row 25 "Esc: Leave"
e2e_assert_eq "SHELL=$E2E_BUILD/tarvo" "$(grep '^SHELL=' "$E2E_DIR/ENVOUT")" "SHELL with an exit password"
e2e_assert_eq "LESSSECURE=1" "$(grep '^LESSSECURE=' "$E2E_DIR/ENVOUT")" "LESSSECURE with an exit password"
for key in C-c 'C-\' C-z; do
  e2e_key "$key"
  sleep 0.3
  [ -e "$E2E_META/status" ] && e2e_fail "$key ended the shell"
  e2e_row 25 | grep -qF "Esc: Leave" || e2e_fail "$key left the menu"
done
shell_e2e_key Escape "Password:"
e2e_type out
e2e_key Enter
e2e_wait_exit
e2e_assert_eq 0 "$(e2e_status)" "exit status after the exit password"

# A login shell: with -l, and started as "-tarvo" as login(1) does.
shell_e2e_start_with "$E2E_BUILD/tarvo" -l
e2e_key Space  # the writable-menus notice
e2e_wait_row 25 "Esc: Leave"
shell_e2e_key Escape "Password:"
e2e_type out
e2e_key Enter
e2e_wait_exit
command -v bash >/dev/null || e2e_skip "no bash to start a program under another name"
shell_e2e_start_with bash -c 'exec -a -tarvo "$0"' "$E2E_BUILD/tarvo"
e2e_key Space
e2e_wait_row 25 "Esc: Leave"
shell_e2e_key Escape "Password:"
e2e_type out
e2e_key Enter
e2e_wait_exit

# A login without menus ends the session with a message, not a fallback.
mkdir "$E2E_ROOT/empty"
e2e_start bash -c 'cd "$1" && exec -a -tarvo "$0"' "$E2E_BUILD/tarvo" "$E2E_ROOT/empty"
e2e_wait_exit
e2e_assert_eq 1 "$(e2e_status)" "exit status of a login without menus"
e2e_assert_eq "tarvo: there are no menus in $E2E_ROOT/empty (no MAINMENU.VAR); the session ends." "$(e2e_stderr)" \
  "the message of a login without menus"
echo "ok"
