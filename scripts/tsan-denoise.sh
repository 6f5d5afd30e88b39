#!/usr/bin/env bash
# Builds the noise reduction tests with ThreadSanitizer and runs them: the worker
# pool, the tile scheduling and the front. Not part of CI (run it by hand after
# changing anything that the engine's workers touch).
#   scripts/tsan-denoise.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOSSMERE_TESTS=ON \
  -DGLOSSMERE_SANITIZE=OFF -DGLOSSMERE_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" --target denoise_tests

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/denoise/denoise_tests" --gtest_filter="${1:-WorkerPool*:NoiseProcess*:*NoiseProcessFormats*:NoisePipeline*:NoiseFront*}"
