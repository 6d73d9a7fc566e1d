#!/usr/bin/env bash
# quiv's command line, where it ends before taking the terminal: each case is
# the words, the exit code, and a text that stderr (or stdout) must hold.
# Usage: command_line.sh QUIV
set -uo pipefail
quiv=$1
long=$(printf 'x%.0s' $(seq 5000))
failed=0

# check WHAT CODE TEXT -- WORDS...  (quiv's output goes to $out)
check() {
  local what=$1 code=$2 text=$3
  shift 4
  local got
  "$@" > "$out" 2>&1
  got=$?
  if [ "$got" != "$code" ] || ! grep -qF -- "$text" "$out"; then
    echo "FAILED: $what: exit $got (expected $code), output:"
    sed 's/^/  /' "$out"
    failed=1
  else
    echo "ok   $what"
  fi
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
check "-h is help" 0 "Usage: quiv" -- "$quiv" -h
check "help after the port" 0 "Usage: quiv" -- "$quiv" 2 --help
check "help to a full disk" 2 "cannot write to the standard output" -- sh -c '"$0" --help >/dev/full' "$quiv"
check "version to a full disk" 2 "cannot write to the standard output" -- sh -c '"$0" --version >/dev/full' "$quiv"
check "an unknown word after the port" 2 "quiv: unknown option '-x' (try --help)" -- "$quiv" 2 -x
check "a device after the port digit" 2 "quiv: --com1=/dev/nonexistent: No such file or directory" \
  -- "$quiv" 1 --com1=/dev/nonexistent
check "a device after both digits" 2 "quiv: --com2=/dev/nonexistent: No such file or directory" \
  -- "$quiv" 2 3 --com2=/dev/nonexistent
check "a 5000-character value keeps its reason" 2 "...: path too long" -- "$quiv" "--com1=/dev/$long"
# A serial device the user may not open (a file stands in for it: the refusal
# comes before anything looks at the device itself) names its group.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null && getent group dialout > /dev/null; then
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if "${nobody[@]}" test -x "$quiv"; then
    devices=$(mktemp -d)
    chmod 755 "$devices"
    install -m 660 -g dialout /dev/null "$devices/ttyUSB0"
    check "a device of group dialout, for a user outside it" 2 \
      "quiv: --com1=$devices/ttyUSB0: Permission denied: the device belongs to group dialout; add yourself to it (sudo adduser nobody dialout) and log in again" \
      -- "${nobody[@]}" "$quiv" "--com1=$devices/ttyUSB0"
    rm -rf "$devices"
  fi
fi
check "a bad wiring" 2 "needs an interrupt line 3-7" -- "$quiv" --com3-irq=1 3
check "not a terminal" 2 "needs a terminal" -- sh -c '"$0" </dev/null' "$quiv"
if command -v script > /dev/null; then
  check "a terminal that cannot place the cursor" 2 "cannot use this terminal (TERM=dumb)" \
    -- env TERM=dumb script -qec "$quiv" /dev/null
  check "/dev/tty is quiv's own terminal" 2 "quiv: --com1=/dev/tty: is quiv's own terminal" \
    -- script -qec "$quiv --com1=/dev/tty" /dev/null
  check "so is the terminal's own path" 2 "is quiv's own terminal" \
    -- script -qec "$quiv 2 --com2=\$(tty)" /dev/null
  check "an unknown terminal type" 2 "cannot use this terminal (TERM=no-such-terminal)" \
    -- env TERM=no-such-terminal script -qec "$quiv" /dev/null
fi
exit $failed
