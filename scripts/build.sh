#!/usr/bin/env bash
# Configures and builds into ./build, or into the folder given first; any
# further arguments go to CMake (for example -DBRINDLECOVE_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir"
