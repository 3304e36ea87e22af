# A choice deleted by mistake in a real tarvo3 (F9, Y) comes back with
# `tarvo-tree undo`: every file of the tree byte for byte, with its mode and
# owner (one of them another user's, readable by its owner alone); `redo`
# deletes it again, exactly as the editor did.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_require tarvo3
e2e_require tarvo-tree
e2e_require tarvo-sample
e2e_install_fake_shell
"$E2E_BUILD/tarvo-sample" "$E2E_DIR" >/dev/null
if [ "$(id -u)" = 0 ]; then
  chown nobody "$E2E_DIR/AC.VAR"
fi
chmod 0600 "$E2E_DIR/AC.VAR"

# Every file of the tree: name, mode, owner, group, links and a hash of its bytes.
tree_state() {
  (cd "$E2E_DIR" && for f in *.VAR *.SCR tarvo.cfg; do
    [ -f "$f" ] && printf '%s %s %s\n' "$f" "$(stat -c '%a %U %G %h' "$f")" "$(sha256sum <"$f" | cut -c1-16)"
  done)
}
before=$(tree_state)

e2e_write_bytes tarvo.kbd '3\257'
e2e_start tarvo3
e2e_wait_row 1 "Main Menu"
e2e_key F9
e2e_wait_row 25 "Delete menu choice A and its 2 sub-menus"
e2e_key y
e2e_wait_row 5 " B. List the files"
e2e_wait_row_is 4 " A."
e2e_key Escape
e2e_wait_exit
after=$(tree_state)
[ ! -f "$E2E_DIR/A.VAR" ] && [ ! -f "$E2E_DIR/AC.VAR" ] || e2e_fail "the delete left its sub-menus"

log=$("$E2E_BUILD/tarvo-tree" -C "$E2E_DIR" log)
case "$log" in
  *'tarvo3  deleted choice A "Tools" of the main menu, with 2 menus'*) ;;
  *) e2e_fail "the log says: $log" ;;
esac
"$E2E_BUILD/tarvo-tree" -C "$E2E_DIR" undo >/dev/null || e2e_fail "undo: status $?"
e2e_assert_eq "$before" "$(tree_state)" "the tree after the undo"
"$E2E_BUILD/tarvo-tree" -C "$E2E_DIR" redo >/dev/null || e2e_fail "redo: status $?"
e2e_assert_eq "$after" "$(tree_state)" "the tree after the redo"
# The copy of the other user's menu is as private as the menu was.
if [ "$(id -u)" = 0 ]; then
  copies=$(find "$E2E_DIR/.tarvo-history" -name '.copy-*' -user nobody -perm 0600 | wc -l)
  [ "$copies" -ge 1 ] || e2e_fail "no copy of AC.VAR is nobody's with mode 0600"
fi
echo "history: ok"
