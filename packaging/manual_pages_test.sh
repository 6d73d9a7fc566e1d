#!/usr/bin/env bash
# The manual pages: each program has one, groff formats it without a warning,
# and every option that the program's --help names is described in it.
# Usage: manual_pages_test.sh PAGE_DIR PROGRAM...
set -uo pipefail
pages=$1
shift
source "$(dirname "$0")/help_options.sh"
command -v groff > /dev/null || { echo "groff is not installed (tools/install-deps installs it): skipped"; exit 77; }
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

for program in "$@"; do
  name=$(basename "$program")
  page=$pages/$name.1
  if [ ! -f "$page" ]; then
    fail "$name has no manual page ($page)"
    continue
  fi
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $name(1): $warnings"
  if command -v man > /dev/null; then
    # as lintian reads it: man's own warnings at 80 columns
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "man warns about $name(1): $warnings"
  fi
  # One long line a paragraph, no hyphenation: an option is one word in it.
  text=$(groff -man -Tascii -P-cbou -rLL=1000n -rHY=0 "$page" 2>/dev/null)
  for option in $(help_options "$program"); do
    grep -qwF -- "$option" <<< "$text" || fail "$name(1) does not describe $option, which $name --help names"
  done
  echo "ok   $name(1)"
done
exit $failed
