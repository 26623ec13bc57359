#!/usr/bin/env bash
# Makes the Debian package from the build, checks what it declares and holds, unpacks it outside
# the build tree and runs the programs from there.
# usage: package_run.sh CPACK BUILD_DIR SCENARIO DESKTOP(0|1) VERSION
set -euo pipefail
cpack=$1 build=$2 scenario=$3 desktop=$4 version=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/hm-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/hushmoor_"$version"_*.deb) || fail "no package made"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = hushmoor ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version)"
# Read from the linked libraries, not written by hand.
depends=$(field Depends)
for lib in libc6 libstdc++6 libbullet libtomlplusplus; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
if [ "$desktop" = 1 ]; then
  for lib in libsdl2 libopenal1 libfreetype6 libfontconfig1 fonts-dejavu-core libgl1 libegl1; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
  done
fi
# Nothing outside /usr, nothing from the build or source tree.
outside=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '^\./usr/\|^\./$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg-deb --extract "$deb" "$work/root"
usr="$work/root/usr"
out=$("$usr/bin/hushmoor-sim" --quiet --check-content) || fail "check-content: $out"
out=$("$usr/bin/hushmoor-sim" --quiet "$scenario") || fail "scenario: $out"
if [ "$desktop" = 1 ]; then
  out=$("$usr/bin/hushmoor" --version)
  [ "${out%%$'\n'*}" = "hushmoor $version" ] || fail "--version said: $out"
fi
echo "$(basename "$deb") holds programs that run"
