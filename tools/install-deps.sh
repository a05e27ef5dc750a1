#!/usr/bin/env bash
# Installs the Debian packages the game builds and tests with, when any is missing.
# Safe to run again: it does nothing when everything is already there. libcurl, SDL2_mixer
# and SDL2_image are opened by the game when first used rather than linked (platform/library);
# their -dev packages bring the run-time libraries it opens, so the list stays the same.
set -euo pipefail

packages=(
    cmake g++ make pkg-config lld
    libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libepoxy-dev
    libbullet-dev libfreetype-dev fonts-dejavu-core libglm-dev nlohmann-json3-dev
    libsqlite3-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev openssl
    xvfb libgl1-mesa-dri xauth vorbis-tools
    libx11-dev libxext-dev xdotool
    clang-14 libclang-rt-14-dev
    valgrind
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
