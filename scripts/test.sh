#!/usr/bin/env bash
# Installs, builds and runs the tests in three builds: every test in the
# normal build and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors in both), then the tests of
# threaded code in a build with ThreadSanitizer. Any sanitizer report fails
# the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
# Line tables are all a sanitizer's or a failed test's stack needs; full debug
# information makes every compile half as slow again.
lines=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The sanitizer builds optimise less: their compiles take a third less
# processor time at -O1, which the sanitizers' own documentation advises
# for them, and the tests run there only to be checked.
checked=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

scripts/build.sh build -DBRINDLECOVE_WERROR=ON "${lines[@]}"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j "$jobs")

# The benchmarks are left out of the sanitizer builds: only tests run there.
scripts/build.sh build-sanitize -DBRINDLECOVE_WERROR=ON -DBRINDLECOVE_SANITIZE=ON -DBRINDLECOVE_WITH_BENCH=OFF "${checked[@]}"
(cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j "$jobs")

scripts/build.sh build-tsan -DBRINDLECOVE_TSAN=ON -DBRINDLECOVE_THREADED_TESTS_ONLY=ON -DBRINDLECOVE_WITH_APP=OFF "${checked[@]}"
(cd build-tsan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j "$jobs")
