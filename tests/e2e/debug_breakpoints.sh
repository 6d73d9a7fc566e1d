#!/usr/bin/env bash
# Breakpoints with the real binary against quiv-board over a pseudo-terminal,
# in tmux: the scenario sets one in a program's loop, runs to it and ends quiv
# with a signal; a second quiv on the same board then dumps the program, whose
# byte is back where the BRK stood (debug_breakpoints_after.e2e).
# Usage: debug_breakpoints.sh QUIV QUIV_BOARD SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiv_board.sh"
quiv_board_session "$@"

# It sums a table of four bytes into A over and over; the breakpoint goes on
# the CLC at 8004.
write_sum_program LOOP.PRG 8000

bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$here/debug_breakpoints_after.e2e"
