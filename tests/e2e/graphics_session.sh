#!/usr/bin/env bash
# The graphics editor with the real binary against quiv-board over a
# pseudo-terminal, in tmux: quiv runs in an empty directory of its own, where
# the scenario saves a set and loads it back.
# Usage: graphics_session.sh QUIV QUIV_BOARD SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiv_board.sh"
quiv_board_session "$@"
# A save or a load of a whole set takes over half a minute of line time.
E2E_TIMEOUT=${E2E_TIMEOUT:-90} bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
