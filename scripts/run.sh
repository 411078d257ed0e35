#!/usr/bin/env bash
# Installs, builds and starts the program. Only the program and its user
# guide are built here; scripts/build.sh builds the tests and benchmarks too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target brindlecove-passwords user_guide
exec build/brindlecove-passwords
