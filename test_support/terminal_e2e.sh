#!/usr/bin/env bash
# Drives a program on a real terminal: tmux, detached, 80x25, on a private
# socket. The scenario is a table of steps, one a line ('#' starts a comment):
#
#   args WORD...      the program's command line (before any other step)
#   wait TEXT         until the screen shows TEXT
#   printed TEXT      until the shell's screen shows TEXT, whether or not the
#                     program's screen is over it (the banner)
#   send KEY...       keys by tmux's names: F1 S-F1 C-F1 M-F1 Up KP+ C-c Escape ...
#   type TEXT         TEXT typed as it stands
#   resize COLS ROWS  the terminal changes size
#   signal NAME       the program gets signal NAME (TERM, HUP, ABRT, ...)
#   bell yes|no       whether the terminal's bell has rung so far
#   exit CODE         the program ends with CODE, and the terminal is as before:
#                     the same stty settings, no alternate screen, the cursor
#                     shown, the keypad in normal mode
#   after TEXT        once it has ended, the terminal, scrollback included, shows TEXT
#   gone TEXT         once it has ended, the terminal, scrollback included, does
#                     not show TEXT (the program's screen went with it)
#   alternate on|off  whether the program's screen is the terminal's alternate one
#   check COMMAND     COMMAND, run by bash, succeeds (the program still running)
#
# The words of 'args' and 'check' may name environment variables ($E2E_PTY).
# Usage: terminal_e2e.sh PROGRAM SCENARIO
# Environment: E2E_TIMEOUT (seconds per step, default 30), E2E_TERM (the
# terminal type inside tmux, default tmux-256color where it is known).
# Exits 0 when every step held, 1 when one failed, 77 when tmux is missing.
# A step that fails or times out says which it was, whether the program was
# still running, and what the screen it looked at showed.
set -Eeuo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM SCENARIO" >&2
  exit 2
fi
program=$1
scenario=$2
timeout=${E2E_TIMEOUT:-30}
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
[ -r "$scenario" ] || { echo "no scenario at $scenario" >&2; exit 1; }
if [ -n "${E2E_TERM:-}" ]; then
  term=$E2E_TERM
elif infocmp tmux-256color >/dev/null 2>&1; then
  term=tmux-256color
else
  term=screen
fi

work=$(mktemp -d)
socket="$work/tmux.socket"
session=e2e
started=false
args=()

tmx() { tmux -S "$socket" "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tmx capture-pane -p -t "$session"; }
whole_screen() { tmx capture-pane -p -S - -t "$session"; }
# With the program's screen up, the shell's screen is tmux's saved one.
shell_screen() {
  whole_screen
  tmx capture-pane -p -a -q -t "$session" || true
}
# The screen the step under way looks at, shown when it fails.
looked_at=screen
declare -A screen_names=(
  [screen]="the screen"
  [shell_screen]="the shell's screen, then the program's over it"
  [whole_screen]="the terminal, scrollback included"
)
fail() {
  echo "FAILED at line $line_number: $line"
  echo "  $*"
  if $started; then
    if ended; then
      echo "  the program had ended with code $(cat "$work/exit_code")"
    else
      echo "  the program was still running"
    fi
    echo "---- ${screen_names[$looked_at]} ----"
    $looked_at || true
    echo "--------------------"
  fi
  exit 1
}
# A command of a step that fails (tmux gone, a signal to nobody) ends the run
# with the same report; inside a $(...) it leaves that to the command around it.
on_error() {
  [ "$BASH_SUBSHELL" -eq 0 ] || exit 1
  fail "the step's command failed (exit $1): $2"
}
trap 'on_error $? "$BASH_COMMAND"' ERR
ended() { [ -e "$work/exit_code" ]; }

start() {
  # The pane runs a shell that notes the terminal's settings before and after
  # the program and its exit code, then stays, so the screen can be read.
  {
    echo 'stty -g > "$1/stty.before"'
    printf 'sh -c '\''echo $$ > "$0"; exec "$@"'\'' "$1/pid" %q' "$program"
    for arg in "${args[@]}"; do printf ' %q' "$arg"; done
    echo
    echo 'code=$?'
    echo 'stty -g > "$1/stty.after"'
    echo 'echo "$code" > "$1/exit_code.part" && mv "$1/exit_code.part" "$1/exit_code"'
    echo 'echo "[the program ended with $code]"'
    echo 'exec sleep 100000'
  } > "$work/run.sh"
  printf 'set -g default-terminal %s\nset -g history-limit 2000\n' "$term" > "$work/tmux.conf"
  LC_ALL=C.UTF-8 tmux -u -S "$socket" -f "$work/tmux.conf" \
    new-session -d -x 80 -y 25 -s "$session" "bash --noprofile --norc $work/run.sh $work"
  started=true
}

# Polls until the screen (or, once ended, the whole scrollback) holds the text.
wait_for() {
  local text=$1 source=$2 deadline=$((SECONDS + timeout))
  looked_at=$source
  until $source | grep -qF -- "$text"; do
    if [ "$source" = screen ] && ended && ! $source | grep -qF -- "$text"; then
      fail "the program ended (code $(cat "$work/exit_code")) before showing: $text"
    fi
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s, not shown: $text"
    sleep 0.05
  done
}

wait_for_pid() {
  local deadline=$((SECONDS + timeout))
  until [ -s "$work/pid" ]; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s: the program did not start"
    sleep 0.05
  done
}

check_exit() {
  local expected=$1 deadline=$((SECONDS + timeout))
  until ended; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s: the program was still running"
    sleep 0.05
  done
  local code
  code=$(cat "$work/exit_code")
  [ "$code" = "$expected" ] || fail "exit code $code, expected $expected"
  cmp -s "$work/stty.before" "$work/stty.after" ||
    fail "terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
  wait_for "[the program ended with $code]" screen
  local modes
  modes=$(tmx display-message -p -t "$session" \
    'alternate #{alternate_on} cursor #{cursor_flag} keypad #{keypad_flag} #{keypad_cursor_flag}')
  [ "$modes" = "alternate 0 cursor 1 keypad 0 0" ] || fail "terminal left in: $modes"
}

line_number=0
while IFS= read -r line || [ -n "$line" ]; do
  line_number=$((line_number + 1))
  case "$line" in '' | '#'*) continue ;; esac
  step=${line%% *}
  rest=""
  [ "$step" = "$line" ] || rest=${line#* }
  if [ "$step" = args ]; then
    $started && fail "args must come before the other steps"
    eval "args=($rest)"
    continue
  fi
  $started || start
  looked_at=screen
  case "$step" in
    wait) wait_for "$rest" screen ;;
    printed) wait_for "$rest" shell_screen ;;
    send) read -r -a keys <<< "$rest"; tmx send-keys -t "$session" "${keys[@]}" ;;
    type) tmx send-keys -t "$session" -l -- "$rest" ;;
    resize) read -r cols rows <<< "$rest"; tmx resize-window -t "$session" -x "$cols" -y "$rows" ;;
    signal) wait_for_pid; kill -s "$rest" "$(cat "$work/pid")" ;;
    bell)
      rang=$(tmx display-message -p -t "$session" '#{window_bell_flag}')
      case "$rest:$rang" in yes:1 | no:0) ;; *) fail "bell flag is $rang" ;; esac
      ;;
    exit) check_exit "$rest" ;;
    after) ended || fail "'after' before the program ended"; wait_for "$rest" whole_screen ;;
    gone)
      ended || fail "'gone' before the program ended"
      looked_at=whole_screen
      shown=$(whole_screen)
      ! grep -qF -- "$rest" <<< "$shown" || fail "still shown after the end: $rest"
      ;;
    alternate)
      on=$(tmx display-message -p -t "$session" '#{alternate_on}')
      case "$rest:$on" in on:1 | off:0) ;; *) fail "alternate screen flag is $on" ;; esac
      ;;
    check)
      result=0
      timeout "$timeout" bash -c "$rest" || result=$?
      [ "$result" != 124 ] || fail "timed out after ${timeout}s: $rest"
      [ "$result" = 0 ] || fail "check failed (exit $result): $rest"
      ;;
    *) fail "unknown step '$step'" ;;
  esac
  echo "ok   $line"
done < "$scenario"
$started || fail "the scenario has no steps"
echo "PASSED $scenario"
