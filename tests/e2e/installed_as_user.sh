#!/usr/bin/env bash
# quiv as installed by root, run by another user (nobody) from an empty
# directory of their own: the utility images load from share/quiv. Installed
# by `cmake --install` of a build, or unpacked from its Debian package.
# Usage: installed_as_user.sh --install BUILD_DIR SCENARIO
#        installed_as_user.sh --package PACKAGE_DIR SCENARIO   (the one .deb in it)
set -euo pipefail
how=$1
from=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "installing as root and playing another user takes root: skipped"; exit 77; }
command -v setpriv > /dev/null || { echo "setpriv is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
case $how in
  --install)
    cmake --install "$from" --prefix "$work/prefix" > /dev/null
    export E2E_QUIV="$work/prefix/bin/quiv"
    ;;
  --package)
    debs=("$from"/*.deb)
    [ -f "${debs[0]}" ] || { echo "no package in $from (the package check made none here): skipped"; exit 77; }
    [ ${#debs[@]} = 1 ] || { echo "more than one package in $from: ${debs[*]}"; exit 1; }
    dpkg-deb -x "${debs[0]}" "$work/root"
    export E2E_QUIV="$work/root/usr/bin/quiv"
    ;;
  *) echo "installed_as_user.sh: --install or --package, not '$how'"; exit 2 ;;
esac
mkdir -m 755 "$work/home"
cd "$work/home"
bash "$here/../../test_support/terminal_e2e.sh" "$(command -v setpriv)" "$scenario"
