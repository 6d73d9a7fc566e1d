#!/usr/bin/env bash
# quiv against quiv-board over a real pseudo-terminal, driven in tmux, in a
# fresh current directory of its own (E2E_DIR), removed afterwards.
# Usage: quiv_over_pty.sh QUIV QUIV_BOARD SCENARIO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiv_board.sh"
quiv_board_session "$@"
# The board's end sets the shared terminal settings for itself: put them back
# to a terminal's usual ones, so that what the check sees is quiv's doing.
stty -F "$E2E_PTY" sane 38400 -cstopb
before=$(stty -F "$E2E_PTY" -g)
if bash "$here/check_line_settings.sh" "$E2E_PTY" > /dev/null; then
  echo "the line looks set before quiv ran: the check proves nothing"
  exit 1
fi
export E2E_CHECK_LINE="$here/check_line_settings.sh"
ulimit -c 0
bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
# However quiv ended, the device has its settings as found.
after=$(stty -F "$E2E_PTY" -g)
[ "$after" = "$before" ] || { echo "the device's settings changed: $before -> $after"; exit 1; }
