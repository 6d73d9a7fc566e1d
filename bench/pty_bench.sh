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
#     against the same, and quiv's CPU while they run;
#  4. the editor mailbox exchanges through the editor host's own code
#     (quiv-editor-driver), with and without their pause, against their line
#     time; then the graphics editor in the real binary after F3: L of a full
#     set, the fetch of its directory of 1638 entries with quiv's CPU
#     meanwhile, and S of the same set, each against its line time and pauses.
# Usage: bench/pty_bench.sh [BUILD_DIR]   (a Release build with QUIV_BENCHMARKS=ON)
set -euo pipefail
source "$(dirname "$0")/bench_helpers.sh"
driver=$(realpath "$build/bench/quiv-transfer-driver")
debug_driver=$(realpath "$build/bench/quiv-debug-driver")
editor_driver=$(realpath "$build/bench/quiv-editor-driver")
hz=$(getconf CLK_TCK)
board_pid=""
start_board() {
  start_far_end board "$board" "$@"
  board_pid=$far_pid
  pty=$far_pty
}
stop_board() { stop_far_end "$board_pid"; board_pid=""; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# load_utility KEY TEXT: F1 or F3, the reset it asks for, then TEXT on the status line.
load_utility() {
  tmux -S "$socket" send-keys "$1"
  until screen_shows "Nintendo reset needs to be pressed"; do sleep 0.01; done
  tmux -S "$socket" send-keys Space
  until screen_shows "$2"; do sleep 0.01; done
}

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
start_quiv "$quiv" "$pty"
sleep 2
load_utility F1 "Ready to load a program or utility"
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

echo "== 4. the editor mailbox through the editor host's own code"
start_board
"$editor_driver" "$pty" || echo "   (the exchanges above missed their goal)"
stop_board
echo "   the graphics editor in the real binary, after F3: a full set and its directory of 1638 entries"
# A data file of 0x5000 bytes named FULL: the name, then 1638 backgrounds without
# structures and the end entry. A video file of 0x2000 bytes, the mailbox clear.
{
  printf '\x00\x00\x00\x00\x00\x50FULL    \x00\x00\x00\x00'
  for i in $(seq 0 1637); do printf 'B%-8s\x00\xd0' "E$i"; done
  printf '\xff'
  head -c $((0x5000 - 12 - 1638 * 11 - 1)) /dev/zero
} > "$work/FULL.DRW"
{ printf '\x00\x00\x00\x00\x00\x20'; head -c $((0x1FF0)) /dev/urandom; head -c 16 /dev/zero; } > "$work/FULL.VID"
cp "$work/FULL.DRW" "$work/LOADED.DRW"
start_board
start_quiv "$quiv" "$pty"
sleep 2
load_utility F3 "In Graphics editor"
sleep 1
tmux -S "$socket" send-keys l
until screen_shows "What is the 8 char name of the graphics set?"; do sleep 0.01; done
tmux -S "$socket" send-keys -l full
sleep 0.3
t0=$(now)
tmux -S "$socket" send-keys Enter
until screen_shows "Loading the graphics set directory"; do sleep 0.01; done
c1=$(cpu_ticks "$quiv_pid"); t1=$(now)
until screen_shows "B-E10 "; do sleep 0.01; done
c2=$(cpu_ticks "$quiv_pid"); t2=$(now)
tmux -S "$socket" send-keys s
until screen_shows "(enter=FULL    )?"; do sleep 0.01; done
t3=$(now)
tmux -S "$socket" send-keys Enter
until screen_shows "Saving video character sets"; do sleep 0.01; done
until screen_shows "^ F1 Debugr"; do sleep 0.01; done
t4=$(now)
# An editor exchange: the 23-byte write frame, the ACK, 32 zeros, the 6-byte
# read frame and 17 bytes back; a pause of 9 ticks (8 to 9 tick periods) in
# all but the directory's. L: three exchanges and the blocks of 512 (6 + 512 + 1
# out, the ACK back) of 0x2000 and 0x5000 bytes. The directory: one exchange
# without pause for each entry and the end. S: two exchanges and the two reads
# (6 out, the data and their checksum back).
awk -v c=$((c2 - c1)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" -v t4="$t4" 'BEGIN {
  char = 11 / 9600; exchange = 79 * char; pause = 8.5 * 65536 / 1193182
  l = 3 * exchange + 56 * 520 * char; d = 1639 * exchange; s = 2 * exchange + (6 + 8193 + 6 + 20481) * char
  printf "L    %6.2f s, the line needs %6.2f s, with the pauses %6.2f s: ratio %.3f\n", t1 - t0, l, l + 3 * pause, (t1 - t0) / (l + 3 * pause)
  printf "dir  %6.2f s, the line needs %6.2f s: ratio %.3f; quiv %.2f %% of one core\n", t2 - t1, d, (t2 - t1) / d, 100 * c / hz / (t2 - t1)
  printf "S    %6.2f s, the line needs %6.2f s, with the pauses %6.2f s: ratio %.3f\n", t4 - t3, s, s + 2 * pause, (t4 - t3) / (s + 2 * pause) }'
# The saved directory is the loaded one: 1638 entries of 11 bytes and the end, behind the header and the name.
cmp -s <(tail -c +19 "$work/FULL.DRW" | head -c 18019) <(tail -c +19 "$work/LOADED.DRW" | head -c 18019) &&
  echo "the saved set holds the loaded directory, byte for byte"
stop_quiv
stop_board
