#!/usr/bin/env bash
# quiv's performance against its goals, each measured and printed with its
# goal beside it, then a table of them all:
#  - polling a board that answers: quiv against quiv-board over a pty, and in
#    the same run a bare loop that only writes, sleeps and reads at quiv's rate
#    against a second quiv-board: both CPU figures and their ratio;
#  - the poll rate against quiv-board and against a far end that answers at
#    once: the line's rate, an exchange being 3 character times at 9600 8N2;
#  - a board that never answers; quiv waiting for a key (ticks only);
#  - a virtual minute of the main loop polling the simulated board;
#  - the console's processor, in multiples of the console's own speed;
#  - an upload of 0x5000 bytes with F6 against the time its bytes need;
#  - quiv-set's png of a full NAME.VID and import of a 128x128 picture;
#  - heap allocations after start-up, in quiv built with a counting allocator.
# CPU is the scheduler's own count of a process's time on a core
# (/proc/PID/schedstat, in nanoseconds).
# Usage: bench/performance_goals.sh [BUILD_DIR]   (a Release build with QUIV_BENCHMARKS=ON)
set -euo pipefail
source "$(dirname "$0")/bench_helpers.sh"
counted=$(realpath "$build/bench/quiv-counted")
instant=$(realpath "$build/bench/quiv-instant-board")
bare=$(realpath "$build/bench/quiv-bare-poll-loop")
idle=$(realpath "$build/bench/quiv_bench_idle")
set_tool=$(realpath "$build/bench/quiv_bench_set_tool")
seconds=${QUIV_BENCH_SECONDS:-20}
# The status polls a far end has answered, from its report on SIGUSR1.
polls() {
  kill -USR1 "$1"
  sleep 0.2
  tail -1 "$work/$2.err" | sed -n 's/.*(\([0-9]*\) status polls).*/\1/p'
}

# poll_rate PID NAME SECONDS: the status polls a second that the far end answers.
poll_rate() {
  local p0 p1 t0 t1
  p0=$(polls "$1" "$2"); t0=$(now)
  sleep "$3"
  p1=$(polls "$1" "$2"); t1=$(now)
  awk -v p=$((p1 - p0)) -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.0f", p / (t1 - t0) }'
}
# cpu_percent PID SECONDS FORMAT: the process's share of a core over that long.
cpu_percent() {
  local c0 c1 t0 t1
  c0=$(cpu_ns "$1"); t0=$(now)
  sleep "$2"
  c1=$(cpu_ns "$1"); t1=$(now)
  awk -v c=$((c1 - c0)) -v t0="$t0" -v t1="$t1" -v f="$3" 'BEGIN { printf f, 100 * c / 1e9 / (t1 - t0) }'
}

# f6_file NAME: F6, the file's name at the prompt, and Enter.
f6_file() {
  tmux -S "$socket" send-keys F6
  until screen_shows "File name?"; do sleep 0.05; done
  tmux -S "$socket" send-keys -l "$1"
  sleep 0.3
  tmux -S "$socket" send-keys Enter
}

results="$work/results"
# result WHAT MEASURED GOAL OK
result() {
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >> "$results"
  printf '  %s: %s (goal: %s) %s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo ok || echo MISSED)"
}
# at_most VALUE LIMIT: 1 when VALUE <= LIMIT
at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? 1 : 0 }'; }
# One character at 9600 baud, 8N2; an exchange is three of them.
line_rate=$(awk 'BEGIN { printf "%.0f", 9600 / 11 / 3 }')

echo "== polling a board that answers, 3 x ${seconds} s, beside a bare write-sleep-read loop"
start_far_end board1 "$board"
board1=$far_pid
start_quiv "$quiv" "$far_pty"
sleep 2
rate=$(poll_rate "$board1" board1 3)
start_far_end board2 "$board"
board2=$far_pid
# Three windows of the run, the median of them: the machine's other work moves
# either process's figure by a tenth now and then.
windows=3
"$bare" "$far_pty" "$rate" $((windows * (seconds + 1) + 3)) > "$work/bare.out" &
bare_pid=$!
sleep 1
: > "$work/windows"
for _ in $(seq "$windows"); do
  p0=$(polls "$board1" board1); q0=$(cpu_ns "$quiv_pid"); b0=$(cpu_ns "$bare_pid"); t0=$(now)
  sleep "$seconds"
  p1=$(polls "$board1" board1); q1=$(cpu_ns "$quiv_pid"); b1=$(cpu_ns "$bare_pid"); t1=$(now)
  # Set against each other a poll for a poll, should quiv's rate have wandered from the bare loop's.
  awk -v p=$((p1 - p0)) -v q=$((q1 - q0)) -v b=$((b1 - b0)) -v r="$rate" -v t0="$t0" -v t1="$t1" \
    'BEGIN { t = t1 - t0; qp = q / p; bp = b / (r * t)
    printf "%.2f %.0f %.2f %.2f %.1f %.1f\n", qp / bp, p / t, 100 * q / 1e9 / t, 100 * b / 1e9 / t, qp / 1e3, bp / 1e3 }' \
    >> "$work/windows"
done
wait "$bare_pid"
read -r ratio poll_rate quiv_cpu bare_cpu quiv_us bare_us < <(sort -n "$work/windows" | sed -n 2p)
echo "  the windows' ratios: $(cut -d' ' -f1 "$work/windows" | tr '\n' ' ')"
echo "  quiv ${poll_rate} polls a second, ${quiv_us} us of CPU a poll; the bare loop ${rate} a second, ${bare_us} us a poll"
result "polling a board that answers" "quiv ${quiv_cpu} % of a core, the bare loop ${bare_cpu} %: ${ratio}x a poll" \
  "within 1.5x of the bare loop" "$(at_most "$ratio" 1.5)"
result "poll rate against quiv-board" "${poll_rate}/s" "the line's rate, ${line_rate}/s, not more" \
  "$(at_most "$poll_rate" $((line_rate + 1)))"
stop_quiv
stop_far_end "$board1"
stop_far_end "$board2"

echo "== polling a far end that answers at once, 10 s"
start_far_end instant "$instant"
start_quiv "$quiv" "$far_pty"
sleep 2
instant_rate=$(poll_rate "$far_pid" instant 10)
result "poll rate against a far end that answers at once" "${instant_rate}/s" \
  "the line's rate, ${line_rate}/s, not more" "$(at_most "$instant_rate" $((line_rate + 1)))"
stop_quiv
stop_far_end "$far_pid"

echo "== a board that never answers, ${seconds} s"
start_far_end silent "$board" --silent
start_quiv "$quiv" "$far_pty"
sleep 2
silent_cpu=$(cpu_percent "$quiv_pid" "$seconds" "%.3f")
result "a board that never answers" "${silent_cpu} % of a core" "at most 0.2 %" "$(at_most "$silent_cpu" 0.2)"
stop_quiv
stop_far_end "$far_pid"

echo "== waiting for a key at the file name prompt, ${seconds} s"
start_far_end board "$board"
start_quiv "$quiv" "$far_pty"
sleep 2
tmux -S "$socket" send-keys F6
until screen_shows "File name?"; do sleep 0.05; done
sleep 1
key_cpu=$(cpu_percent "$quiv_pid" "$seconds" "%.4f")
result "waiting for a key (ticks only)" "${key_cpu} % of a core" "at most 0.05 %" "$(at_most "$key_cpu" 0.05)"
tmux -S "$socket" send-keys Escape
sleep 0.3
stop_quiv
stop_far_end "$far_pid"

# The best of 5 repetitions, each the mean of many minutes (each timed over ten
# in one run): a busy machine only ever makes a run slower.
echo "== a virtual minute of the main loop polling the simulated board (the best of 5)"
minute_ms=$("$idle" --benchmark_filter=MinutePollingTheBoard --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /MinutePollingTheBoard\/manual_time"$/ && $5 == "ms" { if (best == "" || $3 < best) best = $3 }
           END { printf "%.1f", best }')
speed=$(awk -v ms="$minute_ms" 'BEGIN { printf "%.0f", 60000 / ms }')
result "a virtual minute of the main loop" "${minute_ms} ms (${speed}x real time)" "at most 6 ms (10,000x)" \
  "$(at_most "$minute_ms" 6)"

# The best of 5 repetitions of the mixed loop, in the console's speed.
echo "== the console's processor, every bus access at its cycle (the best of 5)"
cpu=$(realpath "$build/bench/quiv_bench_cpu")
times_console=$("$cpu" --benchmark_repetitions=5 2>/dev/null |
  sed -n 's/^BM_CpuMixedLoop .*times_console_speed=\([0-9.]*\).*/\1/p' | sort -n | tail -1)
result "the console's processor on its mixed loop" "${times_console}x the console's 1.789773 MHz" \
  "at least 200x" "$(at_most 200 "$times_console")"

# One record of 0x5000 bytes at program memory 0x0000.
printf '\x00\x00\x00\x00\x00\x50' > "$work/BIG.PRG"
head -c 20480 /dev/urandom >> "$work/BIG.PRG"

echo "== F6 uploads 0x5000 bytes"
start_far_end board "$board"
start_quiv "$quiv" "$far_pty"
sleep 2
tmux -S "$socket" send-keys F6
sleep 0.3
tmux -S "$socket" send-keys -l big.prg
sleep 0.3
c0=$(cpu_ns "$quiv_pid"); t0=$(now)
tmux -S "$socket" send-keys Enter
until screen_shows "Nintendo reset needs to be pressed"; do sleep 0.01; done
c1=$(cpu_ns "$quiv_pid"); t1=$(now)
# 40 blocks of 512: a 6-byte header, the data and the checksum out, ACK back;
# then a status poll (2 out, 1 back); 11 bits a byte at 9600 baud.
read -r upload_s upload_line upload_ratio upload_cpu < <(awk -v c=$((c1 - c0)) -v t0="$t0" -v t1="$t1" 'BEGIN {
  t = t1 - t0; line = (20480 + 40 * 8 + 3) * 11 / 9600
  printf "%.2f %.2f %.4f %.2f\n", t, line, t / line, 100 * c / 1e9 / t }')
result "F6 upload of 0x5000 bytes against its line time" "${upload_s} s for ${upload_line} s: ${upload_ratio}x" \
  "within 1.01x" "$(at_most "$upload_ratio" 1.01)"
result "F6 upload of 0x5000 bytes, CPU" "${upload_cpu} % of a core" "under 0.5 %" "$(at_most "$upload_cpu" 0.5)"
tmux -S "$socket" send-keys Space
sleep 0.3
stop_quiv
stop_far_end "$far_pid"

# quiv-set's whole commands, files flushed to the disk: the best of 5.
echo "== quiv-set: png of a full NAME.VID, import of a 128x128 picture (the best of 5)"
set_tool_csv=$("$set_tool" --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null)
set_tool_ms() {
  awk -F, -v name="\"BM_$1\"" '$1 == name && $5 == "ms" { if (best == "" || $3 < best) best = $3 }
                                END { printf "%.1f", best }' <<< "$set_tool_csv"
}
png_ms=$(set_tool_ms PngOfAFullVideoFile)
import_ms=$(set_tool_ms ImportOfA128x128Picture)
result "quiv-set png of a full 0x2000-byte NAME.VID" "${png_ms} ms" "under 50 ms" "$(at_most "$png_ms" 50)"
result "quiv-set import of a 128x128 picture" "${import_ms} ms" "under 50 ms" "$(at_most "$import_ms" 50)"

echo "== heap allocations after start-up: polls, keys, a prompt, an upload"
start_far_end board "$board"
# Counted from 3 s after the start (the banner's pause, the screen, the first
# polls) until 18 s, before the way out.
started=$(now)
start_quiv "$counted" "$far_pty" QUIV_ALLOC_REPORT="$work/alloc.txt" QUIV_ALLOC_AFTER_MS=3000 QUIV_ALLOC_UNTIL_MS=18000
sleep 4
tmux -S "$socket" send-keys F2
sleep 0.5
f6_file nothere.prg
until screen_shows "Press a key"; do sleep 0.05; done
tmux -S "$socket" send-keys Space
sleep 0.3
# A small image: one record of 0x400 bytes.
printf '\x00\x00\x00\x00\x00\x04' > "$work/SMALL.PRG"
head -c 1024 /dev/urandom >> "$work/SMALL.PRG"
f6_file small.prg
until screen_shows "Nintendo reset needs to be pressed"; do sleep 0.05; done
tmux -S "$socket" send-keys Space
# Past the counted time, then out.
sleep "$(awk -v started="$started" -v now="$(now)" 'BEGIN { left = started + 18.5 - now; print (left > 0) ? left : 0 }')"
stop_quiv
stop_far_end "$far_pid"
allocations=$(sed -n 's/^\([0-9]*\) allocations counted.*/\1/p' "$work/alloc.txt")
[ "$allocations" != 0 ] && sed -n '2,$p' "$work/alloc.txt"
result "heap allocations after start-up" "${allocations}" "none at all" "$([ "$allocations" = 0 ] && echo 1 || echo 0)"

echo
echo "== quiv's performance against its goals"
awk -F'\t' '{ printf "%-52s %-46s %-32s %s\n", $1, $2, $3, ($4 == 1) ? "ok" : "MISSED" }' "$results"
