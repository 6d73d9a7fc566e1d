#!/usr/bin/env bash
# Every signal from outside whose default action ends the process, sent while
# the program holds the screen: it ends with 128 + the signal's number and the
# terminal as it was (terminal_e2e.sh checks the settings, the alternate
# screen, the cursor and the keypad), and its last screen stays readable.
# SIGPIPE and SIGXFSZ end nothing.
# Usage: signals_e2e.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }
# SIGQUIT and the faults dump no core here.
ulimit -c 0

# signal  exit code (empty: the program goes on)
table="
QUIT 131
USR1 138
USR2 140
ALRM 142
XCPU 152
VTALRM 154
PROF 155
IO 157
PWR 158
SYS 159
TRAP 133
RTMIN 162
RTMAX 192
PIPE
XFSZ
"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
while read -r name code; do
  [ -n "$name" ] || continue
  {
    echo "wait Last key: none"
    echo "send F2"
    echo "wait Last key: 3C00"
    echo "signal $name"
    if [ -n "$code" ]; then
      echo "exit $code"
      echo "after Last key: 3C00"
    else
      echo "send F3"
      echo "wait Last key: 3D00"
      echo "send Escape"
      echo "exit 0"
    fi
  } > "$work/$name.e2e"
  if ! bash "$here/../../../test_support/terminal_e2e.sh" "$program" "$work/$name.e2e" > "$work/$name.log" 2>&1; then
    echo "SIG$name:"
    sed 's/^/  /' "$work/$name.log"
    failed="$failed SIG$name"
  else
    echo "ok   SIG$name${code:+ ends with $code}"
  fi
done <<< "$table"
[ -z "$failed" ] || { echo "FAILED:$failed"; exit 1; }
