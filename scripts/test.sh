#!/usr/bin/env bash
# Installs, builds and runs every test twice: in the normal build and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are
# errors in both, and any sanitizer report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

scripts/build.sh build -DBRINDLECOVE_WERROR=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j "$jobs")

scripts/build.sh build-sanitize -DBRINDLECOVE_WERROR=ON -DBRINDLECOVE_SANITIZE=ON
(cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j "$jobs")
