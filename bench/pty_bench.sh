#!/usr/bin/env bash
# quiv in wall time against quiv-board over a pseudo-terminal, run by hand
# (bench/performance_goals.sh measures the polling, the silent board, the wait
# for a key and an F6 upload against their goals):
#  1. an upload and a download of 0x5000 bytes through the board link's own
#     code (quiv-transfer-driver), against the time their bytes need;
#  2. the debug commands R and D from Enter to the new prompt through the
#     debugger's own code (quiv-debug-driver), against their line time and
#     the monitor's 2-tick pauses;
#  3. eight full dumps typed at once in the real binary after F1: their time
#     against the same, and quiv's CPU while they run.
# Usage: bench/pty_bench.sh [BUILD_DIR]   (a Release build with QUIV_BENCHMARKS=ON)
set -euo pipefail
build=${1:-build-bench}
quiv=$(realpath "$build/shell/quiv")
board=$(realpath "$build/board/quiv-board")
driver=$(realpath "$build/bench/quiv-transfer-driver")
debug_driver=$(realpath "$build/bench/quiv-debug-driver")
work=$(mktemp -d)
socket="$work/tmux"
hz=$(getconf CLK_TCK)
board_pid=""
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_board() {
  "$board" "$@" > "$work/board.out" 2> "$work/board.err" &
  board_pid=$!
  for _ in $(seq 100); do grep -q "serving on" "$work/board.out" && break; sleep 0.05; done
  pty=$(sed -n 's/^quiv-board: serving on //p' "$work/board.out")
}
stop_board() { kill "$board_pid"; wait "$board_pid" 2>/dev/null || true; board_pid=""; }
start_quiv() {
  tmux -S "$socket" new-session -d -x 80 -y 25 -c "$work" "exec $quiv --quiet --com1=$pty"
  sleep 0.5
  quiv_pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')
}
stop_quiv() { tmux -S "$socket" send-keys Escape; sleep 0.5; tmux -S "$socket" kill-server 2>/dev/null || true; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }
screen_shows() { tmux -S "$socket" capture-pane -p | grep -q "$1"; }

# One record of 0x5000 bytes at program memory 0x0000.
printf '\x00\x00\x00\x00\x00\x50' > "$work/BIG.PRG"
head -c 20480 /dev/urandom >> "$work/BIG.PRG"

echo "== 1. the board link's transfers, upload and download of 0x5000 bytes"
start_board
"$driver" "$pty" "$work/BIG.PRG" "$work/DOWN.PRG"
cmp -s "$work/BIG.PRG" "$work/DOWN.PRG" && echo "the download is the uploaded file, byte for byte"
stop_board

echo "== 2. the debug commands through the debugger's own code"
start_board
"$debug_driver" "$pty"
stop_board

echo "== 3. eight dumps typed at once in the real binary, after F1"
start_board
start_quiv
sleep 2
tmux -S "$socket" send-keys F1
until screen_shows "Nintendo reset needs to be pressed"; do sleep 0.01; done
tmux -S "$socket" send-keys Space
until screen_shows "Ready to load a program or utility"; do sleep 0.01; done
sleep 0.5
c0=$(cpu_ticks "$quiv_pid"); t0=$(now)
tmux -S "$socket" send-keys -l "$(printf 'D\r%.0s' 1 2 3 4 5 6 7 8)"
# Eight dumps from 0000: the last line is 03F0.
until screen_shows "^03F0: "; do sleep 0.01; done
c1=$(cpu_ticks "$quiv_pid"); t1=$(now)
# 64 exchanges, each 32 bytes out, the ACK, 6 out and 26 back, and a pause of at most two ticks.
awk -v c=$((c1 - c0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  t = t1 - t0; line = 64 * 65 * 11 / 9600; pauses = 64 * 2 * 65536 / 1193182
  printf "%.2f s, the line needs %.2f s, with the pauses %.2f s: ratio %.3f; quiv %.2f %% of one core\n",
         t, line, line + pauses, t / (line + pauses), 100 * c / hz / t }'
stop_quiv
stop_board
