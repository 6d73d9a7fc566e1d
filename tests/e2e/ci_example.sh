#!/usr/bin/env bash
# The README's check in CI, as written: its three files are utilities/sum_test/
# word for word, and `make check` in a copy of them passes with the quiv built
# here, and fails when an expect does not hold.
# Usage: ci_example.sh QUIV SOURCE_DIR CA65_DIRECTORY
set -uo pipefail
quiv=$1
source_dir=$2
export PATH="$3:$PATH"
example=$source_dir/utilities/sum_test
failed=0

# A README code block is the file, each line indented by four blanks.
for file in sum_test.s sum_test.quiv Makefile; do
  block=$(sed 's/^./    &/' "$example/$file")
  if ! BLOCK="$block" awk '{ text = text $0 "\n" } END { exit index(text, ENVIRON["BLOCK"]) ? 0 : 1 }' \
         "$source_dir/README.md"; then
    echo "FAILED: README.md does not show $file as it is"
    failed=1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example"/* "$source_dir/utilities/game_console.cfg" "$work"
cd "$work"
if make -s check QUIV="$quiv" > out 2> err && grep -qx 38 out && grep -qx 04 out; then
  echo "ok   make check passes"
else
  echo "FAILED: make check"; cat out err; failed=1
fi
sed -i 's/^expect 38$/expect 39/' sum_test.quiv
if ! make -s check QUIV="$quiv" > out 2> err &&
   grep -qx 'sum_test.quiv:8: expected "39", the line before brought "38"' err; then
  echo "ok   make check fails on an expect that does not hold"
else
  echo "FAILED: make check with a wrong expect"; cat out err; failed=1
fi
exit $failed
