#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer kinds, and runs every test of both.
#   ./test.sh                      with the system's C++ compiler (GCC), into build/ and build-sanitize/
#   ./test.sh --cxx clang++-16     with another compiler, into build-clang++-16/ and build-clang++-16-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
cxx=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cxx) [ $# -ge 2 ] || { echo "test.sh: --cxx needs a compiler, e.g. clang++-16" >&2; exit 2; }; cxx=$2; shift 2 ;;
    -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$cxx" in clang*) tools/install-deps --clang ;; *) tools/install-deps ;; esac
jobs=$(nproc)
prefix=build
compilers=()
if [ -n "$cxx" ]; then
  command -v "$cxx" >/dev/null || { echo "test.sh: no compiler $cxx" >&2; exit 2; }
  # The C compiler of the same family and version: clang++-16 -> clang-16, g++-12 -> gcc-12.
  cc=${cxx/clang++/clang}
  cc=${cc/g++/gcc}
  prefix=build-$(basename "$cxx")
  compilers=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc")
fi
run_kind() {
  local dir=$1 kind=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$kind" -DHUSHMOOR_BENCH=OFF "${compilers[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Window tests need a display: a virtual one with Mesa's software renderer.
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
run_kind "$prefix" RelWithDebInfo
# The browser build, played in headless Chromium (HM_WEB_TEST=0 leaves it out); it does not
# depend on the host compiler, so a run with --cxx leaves it out too.
if [ -z "$cxx" ] && [ "${HM_WEB_TEST:-1}" != 0 ]; then
  HM_JOBS=$jobs tools/web-test
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_kind "$prefix-sanitize" Sanitize
