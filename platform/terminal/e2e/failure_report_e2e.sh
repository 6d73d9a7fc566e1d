#!/usr/bin/env bash
# The tmux driver's own report: a step that times out or fails says which step
# it was, whether the program was still running, and what the screen showed.
# Usage: failure_report_e2e.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
driver="$here/../../../test_support/terminal_e2e.sh"
command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name  | the scenario's lines | what the report must hold, '|'-separated
table="
wait|wait Last key: none;send F2;wait Last key: 3C00;wait Shown nowhere|FAILED at line 4: wait Shown nowhere|timed out after 2s, not shown: Shown nowhere|the program was still running|---- the screen ----|Last key: 3C00
check|wait Last key: none;check sleep 60|FAILED at line 2: check sleep 60|timed out after 2s: sleep 60|Last key: none
exit|wait Last key: none;exit 0|FAILED at line 2: exit 0|timed out after 2s: the program was still running|Last key: none
signal|wait Last key: none;send Escape;exit 0;signal TERM|FAILED at line 4: signal TERM|the step's command failed|the program had ended with code 0
"
failed=""
while IFS='|' read -r name scenario expected; do
  [ -n "$name" ] || continue
  tr ';' '\n' <<< "$scenario" > "$work/$name.e2e"
  if E2E_TIMEOUT=2 bash "$driver" "$program" "$work/$name.e2e" > "$work/$name.out" 2>&1; then
    echo "$name: a failing scenario passed"
    failed="$failed $name"
    continue
  fi
  IFS='|' read -r -a wanted <<< "$expected"
  for text in "${wanted[@]}"; do
    if ! grep -qF -- "$text" "$work/$name.out"; then
      echo "$name: the report does not say: $text"
      sed 's/^/  /' "$work/$name.out"
      failed="$failed $name"
      break
    fi
  done
  [[ " $failed " == *" $name "* ]] || echo "ok   $name"
done <<< "$table"
[ -z "$failed" ] || { echo "FAILED:$failed"; exit 1; }
