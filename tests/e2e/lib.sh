# End-to-end test helpers: run the built programs in a private tmux server on
# an 80x25 pane with TERM=tmux-256color (or $E2E_TERM: E2E_TERM=screen-256color
# ctest -R e2e runs them all under that type) and read the screen as a user sees it.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$1"                  # $1: the build directory holding tarvo3, tarvo2, tarvo
#   e2e_install_fake_shell
#   e2e_write_bytes tarvo.kbd '3\257'
#   e2e_start tarvo3
#   e2e_wait_row 1 "Main Menu"
#   e2e_key Escape
#   e2e_wait_exit
#   e2e_assert_bytes "$E2E_META/kbd.seen" "83"
#
# Keys typed ahead act in order (e2e_burst sends them together), but a key
# sent before a question or window appeared is dropped, and repeats of one
# cursor or function key sent together act once: to walk a screen, send one
# key and wait for its effect before the next.

set -euo pipefail
export LC_ALL=C.UTF-8

E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_SESSION=e2e

# Status 77 is what the build's e2e tests declare a skip (SKIP_RETURN_CODE).
e2e_skip() {
  echo "skipped: $*"
  exit 77
}

# --- Set-up and clean-up ------------------------------------------------------

e2e_init() {
  command -v tmux >/dev/null 2>&1 || e2e_skip "tmux is not installed"
  [ -n "${1:-}" ] || { echo "usage: bash $0 <build-dir>" >&2; exit 2; }
  E2E_BUILD=$(cd "$1" && pwd)
  E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-e2e.XXXXXX")
  E2E_DIR=$E2E_ROOT/dir      # the directory the programs run in
  E2E_META=$E2E_ROOT/meta    # what the harness records, out of the programs' sight
  mkdir -p "$E2E_DIR" "$E2E_META"
  E2E_SOCKET="tarvo-e2e-$$-$RANDOM"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$E2E_DIR" "sleep 86400" \; \
    set -g status off \; set -g default-terminal "${E2E_TERM:-tmux-256color}" \; set -g remain-on-exit on \; \
    set -g window-size manual
  E2E_SOCKET_PATH=$(e2e_tmux display-message -p '#{socket_path}')
}

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1 || true
  [ -n "${E2E_SOCKET_PATH:-}" ] && rm -f "$E2E_SOCKET_PATH"
  [ -n "${E2E_ROOT:-}" ] && rm -rf "$E2E_ROOT"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

# --- Failing and asserting ----------------------------------------------------

e2e_fail() {
  {
    echo "FAIL: $*"
    echo "--- screen (80x25) ---"
    e2e_screen 2>/dev/null || echo "(no screen)"
    echo "--- end of screen ---"
    if [ -s "$E2E_META/stderr" ]; then echo "--- program's stderr ---"; cat "$E2E_META/stderr"; fi
  } >&2
  exit 1
}

# e2e_assert_eq EXPECTED ACTUAL WHAT
e2e_assert_eq() {
  [ "$1" = "$2" ] || e2e_fail "$3: expected [$1], got [$2]"
}

# e2e_bytes FILE: the file's bytes as decimal numbers, "51 175"
e2e_bytes() {
  [ -f "$1" ] || { echo "(no file)"; return 0; }
  od -An -tu1 -v "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

# e2e_assert_bytes FILE "83": the file holds exactly these bytes
e2e_assert_bytes() {
  e2e_assert_eq "$2" "$(e2e_bytes "$1")" "bytes of ${1#"$E2E_ROOT"/}"
}

# e2e_write_bytes NAME FORMAT: a file in the test directory, printf-style ('3\257')
e2e_write_bytes() {
  # shellcheck disable=SC2059
  printf "$2" >"$E2E_DIR/$1"
}

# --- Programs -----------------------------------------------------------------

e2e_quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }

# e2e_start PROGRAM [ARGS...]: runs it in the pane, in the test directory. A bare
# name found in the build directory is taken from there. Its stderr is kept
# apart ($E2E_META/stderr), every byte it sends to the terminal is recorded
# ($E2E_META/output), and once it ends the runner records its exit status and
# `stty -a` of the pane's terminal, then holds the pane so that its state can be read.
e2e_start() {
  local program=$1
  shift
  if [[ $program != */* && -x $E2E_BUILD/$program ]]; then program=$E2E_BUILD/$program; fi
  local argv arg
  argv=$(e2e_quote "$program")
  for arg in "$@"; do argv+=" $(e2e_quote "$arg")"; done
  rm -f "$E2E_META"/{status,stty,stderr,pid,output,go}
  : >"$E2E_META/output"
  cat >"$E2E_META/run.sh" <<EOF
cd $(e2e_quote "$E2E_DIR") || exit 1
while [ ! -e $(e2e_quote "$E2E_META/go") ]; do sleep 0.02; done
env -u ESCDELAY LC_ALL=C.UTF-8 sh -c 'echo \$\$ > "\$0"; exec "\$@"' $(e2e_quote "$E2E_META/pid") $argv 2>$(e2e_quote "$E2E_META/stderr")
echo \$? > $(e2e_quote "$E2E_META/status.new")
stty -a > $(e2e_quote "$E2E_META/stty") 2>&1
mv $(e2e_quote "$E2E_META/status.new") $(e2e_quote "$E2E_META/status")
exec sleep 86400
EOF
  e2e_tmux respawn-pane -k -t "$E2E_SESSION" -c "$E2E_DIR" "sh $(e2e_quote "$E2E_META/run.sh")"
  e2e_tmux pipe-pane -t "$E2E_SESSION" -O "cat >> $(e2e_quote "$E2E_META/output")"
  : >"$E2E_META/go"
  local waited=0
  while [ ! -s "$E2E_META/pid" ] && [ ! -e "$E2E_META/status" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ $waited -lt $((E2E_TIMEOUT * 50)) ] || e2e_fail "the program did not start: $program"
  done
}

# e2e_set_term NAME: the terminal type of the programs started from now on
# (tmux-256color or $E2E_TERM unless changed; screen-256color sends other key sequences)
e2e_set_term() { e2e_tmux set -g default-terminal "$1"; }

# e2e_pid: the process id of the program started last
e2e_pid() { cat "$E2E_META/pid"; }

# e2e_signal SIGNAL: sends it to the program started last (TERM, HUP, INT, ...)
e2e_signal() { kill -s "$1" "$(e2e_pid)"; }

# e2e_poll TIMEOUT COMMAND [ARGS...]: runs the command every 0.05s until it
# succeeds; false once TIMEOUT seconds went by without, so that the caller
# names what did not happen:  e2e_poll 10 test -s FILE || e2e_fail "no FILE"
e2e_poll() {
  local timeout=$1 waited=0
  shift
  until "$@"; do
    sleep 0.05
    waited=$((waited + 1))
    [ $waited -lt $((timeout * 20)) ] || return 1
  done
}

# e2e_wait_exit [TIMEOUT]: waits until the program (and whatever it exec'ed) has ended
e2e_wait_exit() {
  local timeout=${1:-$E2E_TIMEOUT}
  e2e_poll "$timeout" test -e "$E2E_META/status" || e2e_fail "the program did not end within ${timeout}s"
}

# e2e_status: exit status of the program started last (after e2e_wait_exit)
e2e_status() { cat "$E2E_META/status"; }

# e2e_stderr: what it wrote on stderr
e2e_stderr() { cat "$E2E_META/stderr" 2>/dev/null || true; }

# e2e_output_size: how many bytes it has sent to the terminal so far
e2e_output_size() { wc -c <"$E2E_META/output" | tr -d ' '; }

# e2e_pane FORMAT: a tmux format of the pane, e.g. '#{alternate_on}', '#{cursor_flag}'
e2e_pane() { e2e_tmux display-message -p -t "$E2E_SESSION" "$1"; }

# e2e_stty_flag NAME: "on" or "off" for a terminal flag (echo, icanon, ...) as
# the program left the terminal (after e2e_wait_exit)
e2e_stty_flag() {
  if tr ' ;' '\n\n' <"$E2E_META/stty" | grep -qx -- "-$1"; then
    echo off
  elif tr ' ;' '\n\n' <"$E2E_META/stty" | grep -qx -- "$1"; then
    echo on
  else
    echo unknown
  fi
}

# --- Keys -----------------------------------------------------------------------

# e2e_key KEY: sends one key. Names: F1..F10 Up Down Left Right Home End Ins Del
# Enter Escape Tab BTab (Shift+Tab) Backspace Space C-x (Ctrl+x); anything else
# must be one character and is sent as it is.
e2e_key() {
  local key=$1
  case $key in
    F[1-9] | F10 | Up | Down | Left | Right | Home | End | Enter | Escape | Tab | BTab | Space)
      e2e_tmux send-keys -t "$E2E_SESSION" "$key" ;;
    Ins) e2e_tmux send-keys -t "$E2E_SESSION" IC ;;
    Del) e2e_tmux send-keys -t "$E2E_SESSION" DC ;;
    Backspace) e2e_tmux send-keys -t "$E2E_SESSION" BSpace ;;
    C-?) e2e_tmux send-keys -t "$E2E_SESSION" "$key" ;;
    ?) e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$key" ;;
    *) e2e_fail "e2e_key: unknown key name [$key]" ;;
  esac
}

# e2e_paste TEXT: pastes the text into the pane as a terminal's paste does
# (bracketed when the program asked for it)
e2e_paste() {
  printf '%s' "$1" >"$E2E_META/paste"
  e2e_tmux load-buffer -b e2e "$E2E_META/paste"
  e2e_tmux paste-buffer -p -d -b e2e -t "$E2E_SESSION"
}

# e2e_burst TEXT: sends the characters all at once, as fast typing or an
# unbracketed paste does (the program reads them in one burst)
e2e_burst() { e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }

# e2e_raw TEXT: sends the bytes of a printf format to the pane as they are,
# past tmux's own key handling:  e2e_raw '\033[<0;5;3M'
e2e_raw() {
  local hex
  # shellcheck disable=SC2059
  hex=$(printf "$1" | od -An -tx1 -v | tr -s ' \n' '  ')
  # shellcheck disable=SC2086
  e2e_tmux send-keys -t "$E2E_SESSION" -H $hex
}

# e2e_click ROW COLUMN: a press and release of the left button on the cell
# (counted from 1), as a terminal reports it in the SGR mouse mode
e2e_click() { e2e_raw "\033[<0;$2;$1M\033[<0;$2;$1m"; }

# e2e_wheel up|down ROW COLUMN: a turn of the mouse wheel over the cell
e2e_wheel() {
  local button=64
  [ "$1" = down ] && button=65
  e2e_raw "\033[<$button;$3;$2M"
}

# e2e_mouse_mode: 1 while the program has the terminal's mouse reports on, else 0
e2e_mouse_mode() { e2e_pane '#{mouse_any_flag}'; }

# e2e_wait_mouse_mode 0|1 WHAT: until the mouse mode is that
e2e_wait_mouse_mode() {
  e2e_poll "$E2E_TIMEOUT" _e2e_mouse_mode_is "$1" || e2e_fail "$2: the mouse mode is $(e2e_mouse_mode), not $1"
}
_e2e_mouse_mode_is() { [ "$(e2e_mouse_mode)" = "$1" ]; }

# e2e_type TEXT: types the characters one by one, each after the screen showed
# the previous one (waits for any change of the screen)
e2e_type() {
  local text=$1 i before
  for ((i = 0; i < ${#text}; i++)); do
    # A blank typed over a blank shows nothing new but the cursor's move.
    before="$(e2e_screen)@$(e2e_cursor)"
    e2e_key "${text:i:1}"
    e2e_wait_state_change "$before"
  done
}

# e2e_wait_state_change BEFORE: until the screen or the cursor differs from BEFORE
e2e_wait_state_change() {
  e2e_poll "$E2E_TIMEOUT" _e2e_state_differs "$1" ||
    e2e_fail "neither the screen nor the cursor changed within ${E2E_TIMEOUT}s"
}
_e2e_state_differs() { [ "$(e2e_screen)@$(e2e_cursor)" != "$1" ]; }

# --- The screen -------------------------------------------------------------------

# e2e_screen: the 25 rows as text
e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# e2e_row N: row N (1-25)
e2e_row() { e2e_screen | sed -n "${1}p"; }

# e2e_wait_for TEXT [TIMEOUT]: until the screen shows TEXT somewhere
e2e_wait_for() {
  local text=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" _e2e_screen_shows "$text" || e2e_fail "the screen did not show [$text] within ${timeout}s"
}
_e2e_screen_shows() { e2e_screen | grep -qF -- "$1"; }

# e2e_wait_row N TEXT [TIMEOUT]: until row N shows TEXT
e2e_wait_row() {
  local row=$1 text=$2 timeout=${3:-$E2E_TIMEOUT}
  e2e_poll "$timeout" _e2e_row_shows "$row" "$text" || e2e_fail "row $row did not show [$text] within ${timeout}s"
}
_e2e_row_shows() { e2e_row "$1" | grep -qF -- "$2"; }

# e2e_wait_row_is N TEXT [TIMEOUT]: until row N is exactly TEXT (blanks at its end do not count)
e2e_wait_row_is() {
  local row=$1 text=$2 timeout=${3:-$E2E_TIMEOUT}
  e2e_poll "$timeout" _e2e_row_is "$row" "$text" || e2e_fail "row $row is not [$text] after ${timeout}s"
}
_e2e_row_is() { [ "$(e2e_row "$1" | sed 's/ *$//')" = "$(printf '%s' "$2" | sed 's/ *$//')" ]; }

# e2e_wait_change BEFORE [TIMEOUT]: until the screen differs from BEFORE (an e2e_screen)
e2e_wait_change() {
  local before=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" _e2e_screen_differs "$before" || e2e_fail "the screen did not change within ${timeout}s"
}
_e2e_screen_differs() { [ "$(e2e_screen)" != "$1" ]; }

# e2e_style ROW COLUMN: how the cell shows (counted from 1): the words of
# "bold blink reverse underline" that apply, or "plain"
e2e_style() {
  e2e_tmux capture-pane -p -e -t "$E2E_SESSION" -S $(($1 - 1)) -E $(($1 - 1)) | perl -CSD -e '
    my ($want, %on) = ($ARGV[0]);
    my %set = (1 => "bold", 5 => "blink", 7 => "reverse", 4 => "underline");
    my %unset = (22 => "bold", 25 => "blink", 27 => "reverse", 24 => "underline");
    my ($line, $column) = (scalar <STDIN>, 0);
    while ($line =~ /\G(?:\e\[([0-9;]*)m|([^\n]))/gc) {
      if (defined $1) {
        for my $p (split /;/, $1 eq "" ? "0" : $1) {
          %on = () if $p == 0;
          $on{$set{$p}} = 1 if $set{$p};
          delete $on{$unset{$p}} if $unset{$p};
        }
        next;
      }
      next unless ++$column == $want;
      my @words = sort keys %on;
      print @words ? "@words" : "plain";
      last;
    }' "$2"
}

# e2e_cursor: the cursor's place as "COLUMN,ROW", counted from 1
e2e_cursor() {
  local place
  place=$(e2e_pane '#{cursor_x} #{cursor_y}')
  echo "$((${place% *} + 1)),$((${place#* } + 1))"
}

# e2e_wait_cursor COLUMN ROW [TIMEOUT]: until the cursor stands there (counted from 1)
e2e_wait_cursor() {
  local want="$1,$2" timeout=${3:-$E2E_TIMEOUT}
  e2e_poll "$timeout" _e2e_cursor_at "$want" || e2e_fail "the cursor is at $(e2e_cursor), not at $want"
}
_e2e_cursor_at() { [ "$(e2e_cursor)" = "$1" ]; }

# --- The menu shell's part ----------------------------------------------------------

# e2e_install_fake_shell: a TARVO.EXE in the test directory that records the
# keyboard message it was handed ($E2E_META/kbd.seen, a copy of tarvo.kbd) and
# that it ran ($E2E_META/shell.ran), then ends.
e2e_install_fake_shell() {
  cat >"$E2E_DIR/TARVO.EXE" <<EOF
#!/bin/sh
: > $(e2e_quote "$E2E_META/shell.ran")
if [ -f tarvo.kbd ]; then cp tarvo.kbd $(e2e_quote "$E2E_META/kbd.seen"); fi
EOF
  chmod +x "$E2E_DIR/TARVO.EXE"
}

# e2e_shell_ran: true when the fake TARVO.EXE ran
e2e_shell_ran() { [ -e "$E2E_META/shell.ran" ]; }

# e2e_require PROGRAM: fails unless the build directory holds it
e2e_require() {
  [ -x "$E2E_BUILD/$1" ] || e2e_fail "$E2E_BUILD/$1 is missing: build it first"
}
