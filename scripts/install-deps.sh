#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only when some are missing.
# Runs as root, or through sudo when it is available.
set -euo pipefail

packages=(
    build-essential cmake pkg-config patch
    juce-modules-source
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libfreetype-dev libfontconfig-dev libgl-dev
    libexpat1-dev
    libgtest-dev libbenchmark-dev
    clang-16 libclang-rt-16-dev
    xvfb xauth xdotool x11-apps x11-utils openbox wmctrl stress-ng
    ardour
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

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
