#!/usr/bin/env bash
# quiv in tmux with a fresh, empty current directory of its own (E2E_DIR),
# removed afterwards, for scenarios that make files for it to load.
# Usage: quiv_in_directory.sh QUIV SCENARIO
set -euo pipefail
quiv=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$(mktemp -d)
export E2E_DIR
trap 'rm -rf "$E2E_DIR"' EXIT
cd "$E2E_DIR"
bash "$here/../../test_support/terminal_e2e.sh" "$quiv" "$scenario"
