#!/usr/bin/env bash
# Installs the build into a DESTDIR outside the build tree and runs the installed programs, which
# must find everything in the install tree: out of the build tree the source tree is out of reach.
# usage: installed_run.sh CMAKE BUILD_DIR SCENARIO DESKTOP(0|1) ADS(0|1) VERSION [WINDOW(0|1)]
set -euo pipefail
cmake=$1 build=$2 scenario=$3 desktop=$4 ads=$5 version=$6 window=${7:-0}
work=$(mktemp -d "${TMPDIR:-/tmp}/hm-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >/dev/null
usr="$work/root/usr"

# The layout.
[ -f "$usr/share/hushmoor/build.toml" ] || fail "no build list in share/hushmoor"
[ -f "$usr/share/hushmoor/scenes/MainMenu.toml" ] || fail "no scenes in share/hushmoor"
ls "$usr"/share/hushmoor/navmesh/navmesh-*.bin >/dev/null || fail "no baked navigation meshes in share/hushmoor/navmesh"
sources=$(find "$usr/share/hushmoor" -name '*.cpp' -o -name '*.h')
[ -z "$sources" ] || fail "C++ sources installed as data: $sources"
[ -f "$usr/share/applications/hushmoor.desktop" ] || fail "no desktop entry"
ls "$usr"/share/metainfo/*.metainfo.xml >/dev/null || fail "no metainfo"
for size in 16 32 48 64 128 256 512; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/hushmoor.png" ] || fail "no ${size}px icon"
done
[ -f "$usr/share/doc/hushmoor/copyright" ] || fail "no licence"
# The metainfo, launcher entry and icons agree with each other as installed.
out=$(appstreamcli validate-tree --no-net "$work/root" 2>&1) || fail "the installed tree: $out"
if [ "$ads" = 1 ]; then
  [ -x "$usr/libexec/hushmoor/hushmoor-fetch" ] || fail "no web helper in libexec/hushmoor"
  [ ! -e "$usr/bin/hushmoor-fetch" ] || fail "the web helper is on the PATH"
fi

# The installed programs run from there.
out=$("$usr/bin/hushmoor-sim" --quiet --check-content) || fail "check-content: $out"
out=$("$usr/bin/hushmoor-sim" --quiet "$scenario") || fail "scenario: $out"
[[ "$out" == *"passed, 0 failed"* ]] || fail "scenario: $out"
if [ "$desktop" = 1 ]; then
  out=$("$usr/bin/hushmoor" --version)
  [ "${out%%$'\n'*}" = "hushmoor $version" ] || fail "--version said: $out"
  [ -f "$usr/share/man/man6/hushmoor.6.gz" ] || fail "no man page"
fi

# The installed game takes a level's mesh from the baked ones, and builds it when the baked one
# does not check out. It needs a window; the GL driver's threads upset the leak checker at exit.
play_level1() {
  rm -rf "$work/data"
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    "$usr/bin/hushmoor" --data-dir "$work/data" --scene 1 --frames 3 --size 320x180 >"$work/game.out" 2>&1 ||
    fail "the installed game: $(cat "$work/game.out")"
}
kept() { find "$work/data/cache" -name 'navmesh-*.bin' 2>/dev/null | wc -l; }
if [ "$desktop" = 1 ] && [ "$window" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  play_level1
  grep -q "^Navigation mesh of .* read from .*/share/hushmoor/navmesh$" "$work/data/log.txt" ||
    fail "level 1 did not read its baked mesh: $(cat "$work/data/log.txt")"
  [ "$(kept)" = 0 ] || fail "level 1's mesh was built and kept although it was baked"
  # Every baked mesh damaged: level 1 builds its own, keeps it, and plays.
  for mesh in "$usr"/share/hushmoor/navmesh/navmesh-*.bin; do head -c 64 "$mesh" >"$mesh.cut" && mv "$mesh.cut" "$mesh"; done
  play_level1
  grep -q "^Navigation mesh of .* built in [0-9]* ms$" "$work/data/log.txt" ||
    fail "level 1 did not build its mesh past a damaged one: $(cat "$work/data/log.txt")"
  [ "$(kept)" = 1 ] || fail "level 1's built mesh was not kept"
fi

# A program copied out of the build tree without its data does not reach into the source tree:
# it stops, naming where the data should be.
mkdir -p "$work/bare/bin"
cp "$build/hushmoor-sim" "$work/bare/bin/"
set +e
out=$("$work/bare/bin/hushmoor-sim" --quiet --check-content 2>&1)
code=$?
set -e
[ "$code" = 2 ] || fail "a copy without data exited with $code: $out"
[[ "$out" == *"$work/bare/share/hushmoor"* ]] || fail "a copy without data did not say where it looked: $out"
echo "installed programs run from $usr"
