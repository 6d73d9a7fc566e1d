#!/usr/bin/env bash
# Checks that a serial device is set as the board's line wants it: 9600 baud,
# 8 data bits, 2 stop bits, no parity, raw, no flow control.
# Usage: check_line_settings.sh DEVICE
set -euo pipefail
settings=" $(stty -F "$1" -a | tr -s ';\n' '  ') "
grep -q "speed 9600 baud" <<< "$settings" || { echo "not 9600 baud: $settings"; exit 1; }
for flag in cs8 cstopb -parenb -icanon -echo -isig -iexten -opost -crtscts -ixon -ixoff -icrnl; do
  grep -q -- " $flag " <<< "$settings" || { echo "$1: expected $flag in: $settings"; exit 1; }
done
