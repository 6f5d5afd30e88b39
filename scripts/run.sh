#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLOSSMERE_SANITIZE=OFF \
  -DGLOSSMERE_TESTS=OFF -DGLOSSMERE_BENCH=OFF
cmake --build "$build" --target glossmere

# Settings.ini and the Models folder live beside the executable.
cd "$build/app"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual X display (Xvfb)."
  exec xvfb-run -a -s '-screen 0 1920x1200x24' ./glossmere "$@"
fi
exec ./glossmere "$@"
