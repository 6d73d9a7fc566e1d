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

# Two records {bank, start, length, data}: the code at bank 0, start 0 (the
# processor's 8000), and the reset vector at bank 0, start 7FFC (FFFC).
# It sums a table of four bytes into A over and over.
code=(
  A2 00        # 8000 LDX #00
  A9 00        # 8002 LDA #00
  18           # 8004 CLC, where the breakpoint goes
  7D 20 80     # 8005 ADC 8020,X
  E8           # 8008 INX
  E0 04        # 8009 CPX #04
  D0 F7        # 800B BNE 8004
  85 10        # 800D STA 10
  4C 00 80     # 800F JMP 8000
  00 00 00 00 00 00 00 00 00 00 00 00 00 00  # 8012
  01 02 03 04  # 8020 the table
)
image=(00 00 00 00 "$(printf '%02X' ${#code[@]})" 00 "${code[@]}" 00 00 FC 7F 02 00 00 80)
printf "$(printf '\\x%s' "${image[@]}")" > LOOP.PRG

bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$here/debug_breakpoints_after.e2e"
