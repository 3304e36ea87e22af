# What a screen reader says: the shell, tarvo3 and tarvo2 run under yasr (its
# speech sent to a recording synthesizer) in --screen-reader mode, and after
# each key the last things said are the focus: the new choice's title on
# Down, the field's label on Tab, the question, the current answer of a
# two-answer window, the colour of a colour cell. dialog under the same reader
# and keys is recorded beside them (printed, not judged: it is not ours).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/shell_lib.sh"
command -v yasr >/dev/null 2>&1 && [ -f /etc/yasr/yasr.conf ] || e2e_skip "yasr is not installed"
shell_e2e_setup "$1"

# yasr's own configuration, its synthesizer a program that writes down each
# line it is sent (Emacspeak's protocol: "q {text}" queues text, "s" stops).
speech=$E2E_META/speech
cat >"$E2E_META/synthesizer" <<EOF2
#!/bin/sh
while IFS= read -r line; do printf '%s\n' "\$line" >> $(e2e_quote "$speech"); done
EOF2
chmod +x "$E2E_META/synthesizer"
sed -e 's/^synthesizer=.*/synthesizer=emacspeak server/' \
  -e "s#^synthesizer port=.*#synthesizer port=|$E2E_META/synthesizer#" /etc/yasr/yasr.conf >"$E2E_META/yasr.conf"

# under_yasr PROGRAM...: runs it under the reader, on the Linux console's type
under_yasr() {
  : >"$speech"
  e2e_start yasr -C "$E2E_META/yasr.conf" /usr/bin/env TERM=linux TARVO_SCREEN_READER=1 "$@"
}

# said_after KEY: sends the key, waits until the reader has been quiet for half
# a second, and prints the last seven things it said, joined (yasr says a
# line in pieces: "Delete menu choice B (", "Y", "/", "N", ")? ", ...)
said_after() {
  : >"$speech"
  e2e_key "$1"
  local size=-1 quiet=0 waited=0
  while [ $quiet -lt 10 ] && [ $waited -lt 200 ]; do
    sleep 0.05
    waited=$((waited + 1))
    if [ "$(wc -c <"$speech")" = "$size" ] && [ "$size" != 0 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    size=$(wc -c <"$speech")
  done
  sed -n 's/^q {\(.*\)}$/\1/p' "$speech" | tail -n 7 | tr '\n' ' '
}

# hears KEY TEXT WHAT: after the key, the last things said hold the text
hears() {
  local said
  said=$(said_after "$1")
  [[ $said == *"$2"* ]] || e2e_fail "$3: after $1 the reader said last [$said], not [$2]"
}

under_yasr "$E2E_BUILD/tarvo"
e2e_wait_row 25 "Esc: Leave"
hears Down "List the files" "the shell"

e2e_key F3
e2e_wait_for "Selection Title"
hears Down "List the files" "tarvo3's next title"
hears F9 "Delete menu choice B" "tarvo3's question"
hears n "List the files" "tarvo3 after the question"
e2e_key Tab                                   # the password
e2e_wait_cursor 31 5
hears Tab "Program" "tarvo3's Menu/Program window on a program"
hears Space "Menu" "the window's other answer"
hears Space "Program" "back to the first"
e2e_key Escape                                # the answer is as it was: nothing to save
e2e_wait_row 25 "Esc: Leave"

e2e_key F2
e2e_wait_row 2 "P R O G R A M   S E T U P"
hears Down "Command to run on 'Exit' program" "tarvo2's next field"
hears Tab "'Exit' program password" "tarvo2's field after Tab"
hears Up "Command to run on 'Exit' program" "tarvo2's field above"
e2e_key Up
e2e_wait_cursor 57 5                          # the banner title
hears Up "Green" "tarvo2's last colour cell, the password windows' background"
hears Left "Blue" "the colour before it"
e2e_key Escape
e2e_wait_row 23 "Save"
e2e_key n
e2e_wait_row 25 "Esc: Leave"
e2e_key Escape
e2e_wait_exit

# dialog's options go through a script: yasr takes every "--" option for itself.
if command -v dialog >/dev/null 2>&1; then
  printf '#!/bin/sh\nexec dialog --menu "Pick a fruit" 12 40 4 a Apples b Bananas c Cherries\n' >"$E2E_META/menu"
  printf '#!/bin/sh\nexec dialog --yesno "Delete the file?" 7 40\n' >"$E2E_META/question"
  chmod +x "$E2E_META/menu" "$E2E_META/question"
  under_yasr "$E2E_META/menu"
  e2e_wait_for "Pick a fruit"
  echo "dialog, its menu, Down: $(said_after Down)"
  e2e_key Escape
  e2e_wait_exit
  under_yasr "$E2E_META/question"
  e2e_wait_for "Delete the file?"
  echo "dialog, a question, Tab: $(said_after Tab)"
  e2e_key Escape
  e2e_wait_exit
fi
echo "yasr speech: ok"
