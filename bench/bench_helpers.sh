# What the benchmark scripts share, sourced right after `set -euo pipefail`
# with the build directory as "$1" (a Release build with QUIV_BENCHMARKS=ON):
# the programs, a work directory that goes at the end with every far end and
# tmux started here, the clocks, far ends on a pty or a TCP port, and quiv in tmux.
build=${1:-build-bench}
quiv=$(realpath "$build/shell/quiv")
board=$(realpath "$build/board/quiv-board")
work=$(mktemp -d)
socket="$work/tmux"
far_ends=()
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  local pid
  for pid in "${far_ends[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
# Time on a processor in nanoseconds, as the scheduler counts it: exact, where
# the tick-sampled times of /proc/PID/stat overcharge a process that wakes
# often for a short while.
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

# start_far_end NAME PROGRAM ARGS...: a far end that says where it serves, on a
# new pty ("serving on PATH") or a TCP port ("listening on 127.0.0.1:PORT");
# sets far_pid and far_pty or far_port. Its output is in $work/NAME.out.
start_far_end() {
  local name=$1
  shift
  "$@" > "$work/$name.out" 2> "$work/$name.err" < /dev/null &
  far_pid=$!
  far_ends+=("$far_pid")
  for _ in $(seq 100); do grep -q "serving on\|listening on" "$work/$name.out" && break; sleep 0.05; done
  far_pty=$(sed -n 's/^.*serving on //p' "$work/$name.out")
  far_port=$(sed -n 's/^.*listening on 127.0.0.1://p' "$work/$name.out")
}
stop_far_end() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# start_quiv PROGRAM PTY [ENV...]: quiv in tmux in $work; sets quiv_pid.
start_quiv() {
  local program=$1 pty=$2
  shift 2
  tmux -S "$socket" new-session -d -x 80 -y 25 -c "$work" "exec env $* $program --quiet --com1=$pty"
  sleep 0.5
  quiv_pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')
}
stop_quiv() { tmux -S "$socket" send-keys Escape; sleep 0.5; tmux -S "$socket" kill-server 2>/dev/null || true; }
screen_shows() { tmux -S "$socket" capture-pane -p | grep -q "$1"; }
