#!/usr/bin/env bash
# Every signal from outside whose default action ends the process, sent while
# the program holds the screen: it ends with 128 + the signal's number and the
# terminal as it was (terminal_e2e.sh checks the settings, the alternate
# screen, the cursor and the keypad). A signal that asks for an end gives the
# shell's own screen back; one that dumps core prints the last screen below
# it, so that what the program showed stays readable. SIGPIPE and SIGXFSZ end
# nothing.
# Usage: signals_e2e.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }
# SIGQUIT and the faults dump no core here.
ulimit -c 0

# signal  exit code (empty: the program goes on)  what stays of the last screen
table="
QUIT 131 printed
USR1 138 gone
USR2 140 gone
ALRM 142 gone
XCPU 152 gone
VTALRM 154 gone
PROF 155 gone
IO 157 gone
PWR 158 gone
SYS 159 printed
TRAP 133 printed
RTMIN 162 gone
RTMAX 192 gone
PIPE
XFSZ
"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
while read -r name code screen; do
  [ -n "$name" ] || continue
  {
    echo "wait Last key: none"
    echo "send F2"
    echo "wait Last key: 3C00"
    echo "signal $name"
    if [ -n "$code" ]; then
      echo "exit $code"
      if [ "$screen" = printed ]; then echo "after Last key: 3C00"; else echo "gone Last key: 3C00"; fi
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
