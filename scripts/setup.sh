#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Cuvantrel
# needs. Idempotent, and quiet when everything is already there.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev patch
    # JUCE and the system libraries it links
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxcomposite-dev libxext-dev libxrender-dev libasound2-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    libcurl4-openssl-dev libsoxr-dev libtag1-dev libmpg123-dev
    # opening paths and addresses in the desktop, revealing files
    xdg-utils dbus-bin
    # embedded fonts
    fonts-open-sans fonts-quicksand fonts-font-awesome
    # tests: GoogleTest, a display, reference loudness, speech, tools
    libgtest-dev libgmock-dev xvfb xauth x11-utils imagemagick
    libebur128-dev espeak-ng sox ffmpeg python3 openssl zip unzip xdotool
    # tests: tracing which files the application opens
    strace
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
