#!/usr/bin/env bash
# The real binary without a terminal: a script in virtual time on the built-in
# board with no TERM and the script on standard input, the terminal's settings
# left as they were, the refusals with exit code 2 before any board is
# opened, and --load of DEMO.PRG over a pty against quiv-board.
# Usage: scripted_session.sh QUIV QUIV_BOARD SHARE_DIR
set -uo pipefail
here=$(dirname "$0")
source "$here/quiv_board.sh"
quiv=$1
board=$2
share=$3
failed=0

fail() {
  echo "FAILED: $1"
  sed 's/^/  out: /' out 2>/dev/null
  sed 's/^/  err: /' err 2>/dev/null
  failed=1
}
ok() { echo "ok   $1"; }

start_quiv_board "$board"
in_fresh_directory
cp "$share/DEMO.PRG" "$share/QUIVMON.PRG" .

cat > ci.script <<'SCRIPT'
load DEMO.PRG
monitor
wait ready
G8000
wait halted   # the demo sums its table, then BRK
10?
expect 38
SCRIPT

# 1. The script on standard input, no TERM, nothing of a terminal.
env -u TERM "$quiv" --script=- < ci.script > out 2> err
rc=$?
printf -- '-G8000\n\n-10?\n38\n' > expected
if [ $rc -eq 0 ] && cmp -s out expected && grep -qx "Nintendo reset needs to be pressed." err; then
  ok "a script on standard input without TERM"
else
  fail "a script on standard input without TERM (exit $rc)"
fi

# 2. On a terminal, whose settings it leaves as they were.
if command -v script > /dev/null; then
  script -qec "stty -g > before; '$quiv' --script=ci.script > out 2> err; echo \$? > rc; stty -g > after" /dev/null > /dev/null
  if [ "$(cat rc)" = 0 ] && cmp -s before after && cmp -s out expected; then
    ok "a script run on a terminal leaves its settings alone"
  else
    fail "a script run on a terminal: exit $(cat rc), settings $(cmp -s before after && echo kept || echo changed)"
  fi
fi

# 3. Refusals, exit code 2, before any board or device is opened.
check_refusal() {
  local what=$1 text=$2
  shift 2
  "$@" > out 2> err
  local rc=$?
  if [ $rc -eq 2 ] && grep -qF -- "$text" err; then ok "$what"; else fail "$what (exit $rc)"; fi
}
printf 'monitor\nxyz\n' > unknown.script
check_refusal "a line quiv does not know, before the device" \
  "unknown.script:2: not a script line, nor a debug command quiv knows: xyz" \
  "$quiv" --script=unknown.script --com1=/dev/nonexistent
check_refusal "a script that cannot be read" "quiv: cannot read the script \"missing.script\"" \
  "$quiv" --script=missing.script
check_refusal "--script with --load" "cannot be used together" "$quiv" --script=ci.script --load=DEMO.PRG
check_refusal "a console picture, which needs a terminal" "quiv: --console-screen is for a session on a terminal" \
  "$quiv" --script=ci.script --console-screen=shot.png
check_refusal "a device that cannot be had" "quiv: --com1=/dev/nonexistent" \
  "$quiv" --load=DEMO.PRG --com1=/dev/nonexistent

# 4. --load over a pty against quiv-board, in wall time at the line's speed.
"$quiv" --load=DEMO.PRG --com1="$E2E_PTY" > out 2> err
rc=$?
for _ in $(seq 40); do grep -q "reset with status 30" "$board_out" && break; sleep 0.05; done
if [ $rc -eq 0 ] && [ ! -s out ] && grep -q "reset with status 30" "$board_out"; then
  ok "--load over a pty: the board got the program and pressed reset"
else
  fail "--load over a pty (exit $rc); the board said: $(cat "$board_out")"
fi
"$quiv" --load=NOPE.PRG --com1="$E2E_PTY" > out 2> err
rc=$?
if [ $rc -eq 1 ] && grep -qx "quiv: load NOPE.PRG: Can't load this file." err; then
  ok "--load of a missing file over a pty"
else
  fail "--load of a missing file over a pty (exit $rc)"
fi

exit $failed
