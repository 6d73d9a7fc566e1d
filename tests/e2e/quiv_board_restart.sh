#!/usr/bin/env bash
# quiv on --com1=LINK, where quiv-board --link=LINK keeps a symbolic link to
# its pseudo-terminal: the scenario stops the board and starts it again on a
# new pty, and quiv finds it by itself. Also: quiv-board names a bad option.
# Usage: quiv_board_restart.sh QUIV QUIV_BOARD SCENARIO
set -euo pipefail
quiv=$1
quiv_board=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)

message=$("$quiv_board" --frob=1 2>&1 || true)
[ "$message" = "quiv-board: bad option '--frob=1' (try --help)" ] || { echo "bad option said: $message"; exit 1; }

E2E_DIR=$(mktemp -d)
E2E_LINK="$E2E_DIR/board"
E2E_BOARD=$quiv_board
export E2E_DIR E2E_LINK E2E_BOARD
stop_board() { kill "$(cat "$E2E_DIR/board.pid")" 2>/dev/null || true; }
trap 'stop_board; sleep 0.2; rm -rf "$E2E_DIR"' EXIT
"$quiv_board" --link="$E2E_LINK" > "$E2E_DIR/board.out" &
echo $! > "$E2E_DIR/board.pid"
for _ in $(seq 100); do
  [ -L "$E2E_LINK" ] && break
  sleep 0.05
done
[ -L "$E2E_LINK" ] || { echo "quiv-board made no link"; exit 1; }
cd "$E2E_DIR"
bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
