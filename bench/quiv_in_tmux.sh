# quiv in tmux on a pseudo-terminal, for the benchmark scripts; sourced after
# they have set $socket (tmux's) and $work (quiv's directory).

# start_quiv PROGRAM PTY [ENV...]; sets quiv_pid.
start_quiv() {
  local program=$1 pty=$2
  shift 2
  tmux -S "$socket" new-session -d -x 80 -y 25 -c "$work" "exec env $* $program --quiet --com1=$pty"
  sleep 0.5
  quiv_pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')
}
stop_quiv() { tmux -S "$socket" send-keys Escape; sleep 0.5; tmux -S "$socket" kill-server 2>/dev/null || true; }
now() { date +%s.%N; }
screen_shows() { tmux -S "$socket" capture-pane -p | grep -q "$1"; }
