#!/usr/bin/env bash
# quiv as installed by root, run by another user (nobody) from an empty
# directory of their own: the utility images load from share/quiv.
# Usage: installed_as_user.sh BUILD_DIR SCENARIO
set -euo pipefail
build=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "installing as root and playing another user takes root: skipped"; exit 77; }
command -v setpriv > /dev/null || { echo "setpriv is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
mkdir -m 755 "$work/home"
cd "$work/home"
export E2E_QUIV="$work/prefix/bin/quiv"
bash "$here/../../test_support/terminal_e2e.sh" "$(command -v setpriv)" "$scenario"
