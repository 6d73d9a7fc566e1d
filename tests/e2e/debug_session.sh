#!/usr/bin/env bash
# A first debugging session with the real binary against quiv-board over a
# pseudo-terminal, in tmux: quiv runs in a directory that holds a small
# program image, SUM.PRG, which the scenario loads with F6 before F1.
# Usage: debug_session.sh QUIV QUIV_BOARD SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiv_board.sh"
quiv_board_session "$@"

# It sums a table of four bytes into A, stores it at 0010 and idles.
write_sum_program SUM.PRG 800F

bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
