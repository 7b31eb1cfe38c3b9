#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are left as they are, and apt is only
# consulted when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential binutils cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld clang-format python3 git
  libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libvorbis-dev libogg-dev libpng-dev zlib1g-dev libopenal-dev libopenal1
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxtst-dev libxfixes-dev
  libtinyxml2-dev librapidxml-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xauth xdotool x11-xserver-utils x11-utils ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
