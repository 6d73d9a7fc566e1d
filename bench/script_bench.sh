#!/usr/bin/env bash
# Scripted sessions against their goals:
#  1. the README's check in CI (utilities/sum_test), assembled with ca65 and
#     ld65 and run with --script in virtual time: its wall time against the
#     board's time it covers (quiv-script-bench);
#  2. quiv --load of 0x5000 bytes over a pty against quiv-board, the whole run
#     from start to exit, against the time its bytes need on the line, the
#     start-up's pause of 20 ticks and the beep of 3 tones of 2 ticks that comes
#     with the message the load waits on; the upload alone is F6's.
# Usage: bench/script_bench.sh [BUILD_DIR]   (a Release build with QUIV_BENCHMARKS=ON)
set -euo pipefail
source "$(dirname "$0")/bench_helpers.sh"
source_dir=$(realpath "$(dirname "$0")/..")
script_bench=$(realpath "$build/bench/quiv-script-bench")

echo "== 1. the check in CI, with --script in virtual time"
cp "$source_dir"/utilities/sum_test/* "$source_dir/utilities/game_console.cfg" "$work"
make -s -C "$work" sum_test.prg > /dev/null
(cd "$work" && "$script_bench" 20 2> /dev/null)

echo "== 2. --load of 0x5000 bytes over a pty"
printf '\x00\x00\x00\x00\x00\x50' > "$work/BIG.PRG"
head -c 20480 /dev/urandom >> "$work/BIG.PRG"
start_far_end board "$board"
t0=$(now)
(cd "$work" && "$quiv" --load=BIG.PRG --com1="$far_pty" 2> /dev/null)
t1=$(now)
stop_far_end "$far_pid"
# 40 blocks of 512: a 6-byte header, the data and the checksum out, ACK back;
# the two polls that show the first mode and the one after the upload (2 out,
# 1 back each), the status written (3 out); 11 bits a byte at 9600 baud; and
# 26 timer ticks: the start-up's pause and the message's beep.
awk -v t0="$t0" -v t1="$t1" 'BEGIN {
  t = t1 - t0; line = (20480 + 40 * 8 + 3 * 3 + 3) * 11 / 9600 + 26 * 65536 / 1193182; r = t / line
  printf "  quiv --load of 0x5000 bytes: %.2f s for %.2f s of line time, pause and beep: %.4fx (goal: within 1.01x) %s\n",
         t, line, r, r <= 1.01 ? "ok" : "MISSED" }'
