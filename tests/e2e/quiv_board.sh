# Sourced by the end-to-end scripts: starts quiv-board on a pseudo-terminal
# and sets E2E_PTY to its path; stop_quiv_board ends it (on exit by default).
# in_fresh_directory then moves into an empty directory of its own (E2E_DIR),
# removed with the board on exit, for scenarios that make or leave files.
# Usage: start_quiv_board QUIV_BOARD [OPTION...]; in_fresh_directory; or
# quiv_board_session QUIV QUIV_BOARD SCENARIO for both
stop_quiv_board() {
  kill "$board_pid" 2>/dev/null || true
  wait "$board_pid" 2>/dev/null || true
  rm -f "$board_out"
}

start_quiv_board() {
  local program=$1
  shift
  board_out=$(mktemp)
  "$program" "$@" > "$board_out" &
  board_pid=$!
  trap stop_quiv_board EXIT
  for _ in $(seq 100); do
    grep -q "serving on" "$board_out" && break
    sleep 0.05
  done
  E2E_PTY=$(sed -n 's/^quiv-board: serving on //p' "$board_out")
  [ -n "$E2E_PTY" ] || { echo "quiv-board did not say where it serves"; exit 1; }
  export E2E_PTY
}

in_fresh_directory() {
  E2E_DIR=$(mktemp -d)
  export E2E_DIR
  trap 'stop_quiv_board; rm -rf "$E2E_DIR"' EXIT
  cd "$E2E_DIR"
}

# The set-up of a script run as SCRIPT QUIV QUIV_BOARD SCENARIO: sets quiv and
# scenario, starts the board and moves into a fresh directory.
quiv_board_session() {
  quiv=$1
  scenario=$3
  start_quiv_board "$2"
  in_fresh_directory
}

# write_sum_program FILE AFTER: a program image of two records {bank, start,
# length, data}: the code at bank 0, start 0 (the processor's 8000), and the
# reset vector at bank 0, start 7FFC (FFFC). It sums a table of four bytes into
# A, stores it at 0010, then jumps to AFTER: 800F idles, 8000 sums again.
write_sum_program() {
  local after=$2
  local code=(
    A2 00        # 8000 LDX #00
    A9 00        # 8002 LDA #00
    18           # 8004 CLC
    7D 20 80     # 8005 ADC 8020,X
    E8           # 8008 INX
    E0 04        # 8009 CPX #04
    D0 F7        # 800B BNE 8004
    85 10        # 800D STA 10
    4C "${after:2:2}" "${after:0:2}"  # 800F JMP AFTER
    00 00 00 00 00 00 00 00 00 00 00 00 00 00  # 8012
    01 02 03 04  # 8020 the table
  )
  local image=(00 00 00 00 "$(printf '%02X' ${#code[@]})" 00 "${code[@]}" 00 00 FC 7F 02 00 00 80)
  printf "$(printf '\\x%s' "${image[@]}")" > "$1"
}
