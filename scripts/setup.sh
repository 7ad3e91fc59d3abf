#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need. Idempotent.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libimgui-dev zlib1g-dev libpng-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core
  libavcodec-dev libavutil-dev libgsm1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libosmesa6-dev
  espeak-ng libespeak-ng-dev sox
  xvfb xauth x11-utils python3 python3-xlib
  clang libclang-rt-14-dev clang-format-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
