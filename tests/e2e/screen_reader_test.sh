# For a screen reader: the terminal's cursor stands on what has the focus after
# every key, and with --screen-reader nothing is sent while nobody types (no
# clock, no blinking), the cursor is shown and the highlighted choice has a ">".
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
shell_e2e_setup "$1"

# idle_bytes SECONDS: what the program sent in that many seconds of nobody typing
idle_bytes() {
  local before
  sleep 0.3
  before=$(e2e_output_size)
  sleep "$1"
  echo $(($(e2e_output_size) - before))
}

e2e_start "$E2E_BUILD/tarvo" --screen-reader
e2e_wait_for "Main Menu"
e2e_wait_row 13 " >A  Tools"
e2e_wait_cursor 26 13
e2e_assert_eq 1 "$(e2e_pane '#{cursor_flag}')" "cursor shown"
bytes=$(idle_bytes 3)
e2e_assert_eq 0 "$bytes" "bytes sent in 3 idle seconds"
# A walk: Down, Down, Up, into Tools, Down, back; the cursor on each highlighted letter.
for step in "Down 26 14" "Down 26 15" "Up 26 14" "Home 26 13" "a 26 13" "Down 26 14" "Escape 26 13"; do
  read -r key column row <<<"$step"
  e2e_key "$key"
  e2e_wait_cursor "$column" "$row"
  e2e_wait_row "$row" " >"
done
e2e_key Escape
e2e_wait_exit

e2e_start env TARVO_SCREEN_READER=1 "$E2E_BUILD/tarvo"
e2e_wait_row 13 " >A  Tools"
e2e_key Escape
e2e_wait_exit
echo "screen reader: ok"
