#!/usr/bin/env bash
# The Debian package of a build: made as `make deb` makes it, its control
# fields and its files checked, unpacked (never installed) and run, and
# lintian's findings, where lintian is installed, without an error.
# Usage: package_test.sh BUILD_DIR PACKAGE_DIR
# leaves the package in PACKAGE_DIR for the end-to-end run of the unpacked quiv.
set -uo pipefail
build=$1
out=$2
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

for tool in dpkg-deb dpkg-shlibdeps file; do
  command -v $tool > /dev/null || { echo "$tool is not installed (tools/install-deps installs it): skipped"; exit 77; }
done
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" > "$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAILED: cpack made no package"
  exit 1
fi
rm -rf "$out/_CPack_Packages"
debs=("$out"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAILED: not one package in $out: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
root=$out/root
dpkg-deb -x "$deb" "$root" || { echo "FAILED: the package does not unpack"; exit 1; }

# The version is the one quiv --version prints; the dependencies come from the binaries.
version=$("$root/usr/bin/quiv" --version)
[ "$version" = "quiv $(field Version)" ] || fail "Version $(field Version), but the unpacked quiv says '$version'"
[ "$(field Package)" = quiv ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
for library in libc6 libncursesw6 libstdc++6; do
  [[ ", $(field Depends)," =~ ", $library"[\ ,] ]] || fail "Depends lacks $library: $(field Depends)"
done

# The files: where a Debian tool keeps them, owned by root.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<< "$listing" | sort)
for file in usr/bin/quiv usr/bin/quiv-board \
            usr/share/quiv/QUIVMON.PRG usr/share/quiv/QUIVPIX.PRG usr/share/quiv/QUIVTON.PRG \
            usr/share/quiv/DEMO.PRG usr/share/doc/quiv/README.md usr/share/doc/quiv/copyright \
            usr/share/doc/quiv/changelog.gz; do
  grep -qxF "$file" <<< "$files" || fail "the package lacks /$file"
done
for program in $(sed -n 's|^usr/bin/||p' <<< "$files"); do
  grep -qxF "usr/share/man/man1/$program.1.gz" <<< "$files" || fail "$program has no manual page in the package"
  if ! grep -qxF "usr/share/bash-completion/completions/$program" <<< "$files"; then
    fail "$program has no completion in the package"
  elif ! bash -c 'source "$1" && complete -p "$2"' - "$root/usr/share/bash-completion/completions/$program" \
         "$program" > /dev/null 2>&1; then
    fail "the completion installed for $program does not complete it"
  fi
done
stray=$(grep -vE '^usr/(bin/[^/]+|share/(quiv|man/man1|bash-completion/completions|doc/quiv)/[^/]+)$' <<< "$files")
[ -z "$stray" ] || fail "files where a Debian tool keeps none: $stray"
others=$(awk '$2 != "root/root"' <<< "$listing")
[ -z "$others" ] || fail "files not owned by root: $others"
for page in "$root"/usr/share/man/man1/*.gz; do
  gzip -t "$page" || fail "$(basename "$page") is not a whole gzip file"
done
target=$(readlink "$root/usr/share/bash-completion/completions/quiv-board")
[ -z "$target" ] || [ -f "$root/usr/share/bash-completion/completions/$target" ] ||
  fail "the completion of quiv-board leads nowhere ($target)"

if command -v lintian > /dev/null; then
  findings=$(lintian --display-level '>=warning' "$deb" 2>&1 | grep -v 'running with root privileges')
  [ -z "$findings" ] || echo "lintian: $findings"
  ! grep -q '^E:' <<< "$findings" || fail "lintian finds errors"
else
  echo "lintian is not installed: not asked"
fi

[ $failed = 0 ] && echo "ok   the package"
exit $failed
