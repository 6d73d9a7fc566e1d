#!/usr/bin/env bash
# A program linked with game_console.cfg stays clear of the utility images: code
# that ends where QUIVMON.PRG's record starts links, one byte more is refused,
# so F1 after F6 never overwrites a program.
# Usage: game_console_cfg_test.sh CA65 LD65 CONSOLE_CFG QUIVMON_PRG
set -euo pipefail
ca65=$1
ld65=$2
config=$3
monitor=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The utility's record: bank 0, its start in program memory.
read -r bank start < <(od -An -tu2 -N4 "$monitor")
[ "$bank" -eq 0 ] || { echo "QUIVMON.PRG's record is in bank $bank"; exit 1; }
room=$((start))  # the processor's 8000 is program memory 0000

program() {  # program SIZE: a reset loop and filler, SIZE bytes of code in all
  cat >"$work/p.s" <<SOURCE
        .import __CODE_LOAD__, __CODE_SIZE__
        .segment "CODE_RECORD"
        .word 0, __CODE_LOAD__ - \$8000, __CODE_SIZE__
        .segment "VECTORS_RECORD"
        .word 0, \$7FFA, 6
        .segment "CODE"
reset:  jmp reset
        .res $1 - 3, \$EA
        .segment "VECTORS"
        .word reset, reset, reset
SOURCE
  "$ca65" -o "$work/p.o" "$work/p.s" && "$ld65" -C "$config" -o "$work/P.PRG" "$work/p.o" 2>"$work/ld65.log"
}

program "$room" || { cat "$work/ld65.log"; echo "a program up to the utility's record at $(printf '%04X' "$start") does not link"; exit 1; }
if program $((room + 1)); then
  echo "a program reaching into the utility's record at $(printf '%04X' "$start") links"
  exit 1
fi
echo "programs link up to program memory $(printf '%04X' "$start"), where the utility images start"
