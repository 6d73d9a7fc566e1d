#!/usr/bin/env bash
# The console's picture with the real binaries: quiv-board --screen=console.png
# on a pseudo-terminal and quiv in tmux loading PICTURE.PRG with F6. The file
# holds the console's backdrop from quiv-board's start, then what the program
# draws.
# Usage: picture_session.sh QUIV QUIV_BOARD PICTURE_PRG SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiv_board.sh"
quiv=$1
picture_program=$3
scenario=$4
E2E_DIR=$(mktemp -d)
export E2E_DIR
start_quiv_board "$2" --screen="$E2E_DIR/console.png"
trap 'stop_quiv_board; rm -rf "$E2E_DIR"' EXIT
cd "$E2E_DIR"
cp "$picture_program" PICTURE.PRG
cp console.png backdrop.png

bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"

# The program draws a wall of bricks under a bar: a picture that packs far
# less than the one colour of the backdrop. It comes within a second or two.
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
is_png backdrop.png || { echo "the first console.png is no PNG"; exit 1; }
for _ in $(seq 100); do
  if is_png console.png && [ "$(stat -c %s console.png)" -gt $((2 * $(stat -c %s backdrop.png))) ]; then
    echo "console.png: $(stat -c %s console.png) bytes, the backdrop's $(stat -c %s backdrop.png)"
    exit 0
  fi
  sleep 0.1
done
echo "console.png never came to show the program's picture ($(stat -c %s console.png) bytes)"
exit 1
