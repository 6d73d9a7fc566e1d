#!/usr/bin/env bash
# quiv-board's CPU while its console runs a program, run by hand:
#  1. the console idle behind the debug monitor, nobody on the line;
#  2. a program running, nobody on the line (it catches up in slices);
#  3. a program running while quiv polls the board over a pseudo-terminal.
# Usage: bench/game_console_bench.sh [BUILD_DIR]   (a Release build with QUIV_BENCHMARKS=ON)
set -euo pipefail
source "$(dirname "$0")/bench_helpers.sh"
# Bytes given as hex pairs.
bytes() { local byte; for byte in "$@"; do printf "\\x$byte"; done; }
# A program memory write frame: the address, then the data bytes as hex pairs.
write_frame() {
  local address=$1; shift
  local sum=0 byte low high count check
  printf -v low '%02X' $((address & 0xFF))
  printf -v high '%02X' $((address >> 8))
  printf -v count '%02X' $#
  for byte in "$@"; do sum=$((sum ^ 0x$byte)); done
  printf -v check '%02X' "$sum"
  bytes 33 "$low" "$high" "$count" 00 0D "$@" "$check"
}
# 8000: INX; INY; CLC; ADC #1; JMP 8000, which never waits; its reset vector;
# then a status, which presses the console's reset 50 ms later.
load_program() {
  write_frame 0x0000 E8 C8 18 69 01 4C 00 80
  write_frame 0x7FFC 00 80
  bytes 3A "$1" 0D
}
measure() {
  local what=$1 seconds=$2
  local c0 t0 c1 t1
  c0=$(cpu_ns "$board_pid"); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_ns "$board_pid"); t1=$(now)
  awk -v c=$((c1 - c0)) -v t0="$t0" -v t1="$t1" -v what="$what" \
    'BEGIN { printf "%s: quiv-board %.2f %% of one core\n", what, 100 * c / 1e9 / (t1 - t0) }'
}

seconds=${BENCH_SECONDS:-20}
echo "== 1 and 2. quiv-board on TCP, nobody polling, ${seconds} s each"
start_far_end board "$board" --tcp=0
board_pid=$far_pid
exec 3<>"/dev/tcp/127.0.0.1/$far_port"
load_program 04 >&3
sleep 1
measure "the debug monitor holding the program" "$seconds"
load_program 20 >&3
sleep 1
grep -q "the program runs from 8000" "$work/board.out" || { echo "the program did not start"; exit 1; }
measure "a program running" "$seconds"
exec 3>&-
stop_far_end "$board_pid"

echo "== 3. quiv polling over a pseudo-terminal while the program runs, ${seconds} s"
start_far_end board "$board"
board_pid=$far_pid
pty=$far_pty
# The same program as a file for F6: two records, the code and the reset vector.
printf '\x00\x00\x00\x00\x08\x00\xE8\xC8\x18\x69\x01\x4C\x00\x80' > "$work/LOOP.PRG"
printf '\x00\x00\xFC\x7F\x02\x00\x00\x80' >> "$work/LOOP.PRG"
tmux -S "$socket" new-session -d -x 80 -y 25 -c "$work" "exec $quiv --quiet --com1=$pty"
sleep 2
tmux -S "$socket" send-keys F6
sleep 0.3
tmux -S "$socket" send-keys -l loop.prg
sleep 0.3
tmux -S "$socket" send-keys Enter
sleep 1
tmux -S "$socket" send-keys Enter
sleep 1
tmux -S "$socket" capture-pane -p | grep -q "Running a program" || { echo "quiv does not show the program running"; exit 1; }
quiv_pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')
q0=$(cpu_ns "$quiv_pid")
measure "a program running, quiv polling" "$seconds"
q1=$(cpu_ns "$quiv_pid")
awk -v c=$((q1 - q0)) -v s="$seconds" 'BEGIN { printf "  (quiv itself %.2f %% of one core)\n", 100 * c / 1e9 / s }'
tmux -S "$socket" send-keys Escape
sleep 0.5
tmux -S "$socket" kill-server 2>/dev/null || true
stop_far_end "$board_pid"
