#!/usr/bin/env bash
# Builds the face beauty tests with ThreadSanitizer and runs the ones where several
# threads use the engine: two contexts on two threads, and the context's lock held
# through a run. Not part of CI (run it by hand after changing the beauty pass, the
# context or anything the features share).
#   scripts/tsan-beauty.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOSSMERE_TESTS=ON \
  -DGLOSSMERE_SANITIZE=OFF -DGLOSSMERE_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" --target beauty_tests

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/beauty/beauty_tests" --gtest_filter="${1:-FaceBeautyContext.TwoThreads*:FaceBeautyContext.HoldsItsLock*}"
