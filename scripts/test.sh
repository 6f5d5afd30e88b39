#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# A compiler cache shared by clones of the project at other paths; the precompiled
# headers need the two sloppiness settings to be cached at all. In depend mode a miss costs
# no extra preprocessor run (about a tenth of a test file's compile time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_DEPEND=1

build=${BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLOSSMERE_SANITIZE=ON -DGLOSSMERE_TESTS=ON
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
# The tests' waits give up after ten times their bound on a quiet machine (tests/common/testutil.h),
# so that a slow, shared machine does not fail them; a wait whose condition holds ends at once.
export GLOSSMERE_TEST_WAIT_SCALE=${GLOSSMERE_TEST_WAIT_SCALE:-10}
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout "$(awk -v s="$GLOSSMERE_TEST_WAIT_SCALE" 'BEGIN { print int(240 * s) }')"
