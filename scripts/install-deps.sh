#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the application need.
# Runs apt-get only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins libqt6svg6
  libopencv-dev libopencv-contrib-dev
  libyuv-dev libsodium-dev libseccomp-dev
  libexiv2-dev libraw-dev libheif-dev libde265-dev libavif-dev libwebp-dev zlib1g-dev
  libheif-examples libavif-bin exiv2 ffmpeg
  libdlib-dev libdlib-data
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-noto-cjk xvfb xauth python3-onnx python3-numpy python3-protobuf openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
