#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer kinds, and runs every test of both.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps
jobs=$(nproc)
run_kind() {
  local dir=$1 kind=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$kind" -DHUSHMOOR_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Window tests need a display: a virtual one with Mesa's software renderer.
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
run_kind build RelWithDebInfo
# The browser build, played in headless Chromium (HM_WEB_TEST=0 leaves it out).
if [ "${HM_WEB_TEST:-1}" != 0 ]; then
  HM_JOBS=$jobs tools/web-test
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_kind build-sanitize Sanitize
