#!/usr/bin/env bash
# Builds Release without sanitizers and runs every benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLOSSMERE_SANITIZE=OFF \
  -DGLOSSMERE_TESTS=OFF -DGLOSSMERE_BENCH=ON
cmake --build "$build"

# The HEIF and AVIF plug-ins' decoding worker is built beside the program.
export GLOSSMERE_DECODER_DIR="$(cd "$build" && pwd)/app"
# Programs of nested folders too (bench/QtAlgorithms/QOpenCV).
for prog in "$build"/bench/*/bench_* "$build"/bench/*/*/bench_*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  echo "== $(basename "$prog")"
  "$prog" "$@"
done
