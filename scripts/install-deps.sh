#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format git
  libbullet-dev libsdl2-dev libgl-dev libopengl-dev libgles-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libopenal-dev libsqlite3-dev libtweeny-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps xdg-utils
  libx11-dev libxtst-dev openbox
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"$(dirname "$0")/apt-install.sh" "${missing[@]}"
