#!/usr/bin/env bash
# Installs, builds and starts the program. Only the program and its user
# guide are built here; scripts/build.sh builds the tests and benchmarks too.
# A second run installs nothing (install-deps.sh checks first), configures
# nothing (Ninja reruns CMake itself when a CMakeLists.txt changes) and
# builds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --target brindlecove-passwords user_guide
exec build/brindlecove-passwords
