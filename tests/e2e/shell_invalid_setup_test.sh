# A tarvo.cfg that gives no setup is no setup without passwords: the shell does
# not start on it and says why in one line; tarvo2, started with its start key,
# keeps it as tarvo.cfg.bad (numbered when taken), says so on row 25 and writes
# the defaults, after which the shell starts again.
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/shell_lib.sh"

shell_e2e_setup "$1"
e2e_require tarvo2
cd "$E2E_DIR"
# The sample's setup with a banner and an exit password, and a final newline as a text editor adds it.
printf '%-35s' 'MY BANNER' | dd of=tarvo.cfg bs=1 conv=notrunc status=none
printf 'OUT     ' | dd of=tarvo.cfg bs=1 seek=48 conv=notrunc status=none
printf '\n' >>tarvo.cfg
chmod 0640 tarvo.cfg
cp -p tarvo.cfg "$E2E_META/old.cfg"

# shell_refuses WHAT: the shell ends at once, with status 1 and this line
shell_refuses() {
  e2e_start "$E2E_BUILD/tarvo"
  e2e_wait_exit
  e2e_assert_eq 1 "$(e2e_status)" "exit status of the shell"
  e2e_assert_eq "tarvo: the setup tarvo.cfg in $E2E_DIR $1; tarvo2 keeps it as tarvo.cfg.bad and writes a new one (start it here: printf 2 >tarvo.kbd; tarvo2); tarvo-tree check tells more." \
    "$(e2e_stderr)" "the shell's message"
}

# setup_keeps NOTE: tarvo2 says on row 25 what it kept, and Esc hands back to the shell, now on the defaults
setup_keeps() {
  e2e_write_bytes tarvo.kbd '2'
  e2e_start "$E2E_BUILD/tarvo2"
  e2e_wait_for "P R O G R A M   S E T U P"
  e2e_wait_row_is 25 "$1"
  e2e_assert_eq 93 "$(wc -c <tarvo.cfg | tr -d ' ')" "size of the new tarvo.cfg"
  e2e_key Escape
  e2e_wait_for "Main Menu"
  e2e_wait_row 2 "TARVO"
  e2e_key Escape  # the defaults have no exit password
  e2e_wait_exit
  e2e_assert_eq 0 "$(e2e_status)" "exit status of the shell"
}

shell_refuses "is 94 bytes, not 93"
setup_keeps "tarvo.cfg is 94 bytes, not 93: kept as tarvo.cfg.bad, and a new one written."
cmp -s "$E2E_META/old.cfg" tarvo.cfg.bad || e2e_fail "tarvo.cfg.bad does not hold the old bytes"
e2e_assert_eq "640" "$(stat -c %a tarvo.cfg.bad)" "mode of tarvo.cfg.bad"
e2e_assert_eq "640" "$(stat -c %a tarvo.cfg)" "mode of the new tarvo.cfg"

# A FIFO under the name: neither program waits on it.
rm tarvo.cfg
mkfifo tarvo.cfg
shell_refuses "is a FIFO, not a file"
setup_keeps "tarvo.cfg is a FIFO, not a file: kept as tarvo.cfg.bad.1, and a new one written."
[ -p tarvo.cfg.bad.1 ] || e2e_fail "tarvo.cfg.bad.1 is not the FIFO"
cmp -s "$E2E_META/old.cfg" tarvo.cfg.bad || e2e_fail "the first one kept was touched"
echo "ok"
