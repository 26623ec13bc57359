#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. Options go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target hushmoor
exec build/hushmoor "$@"
