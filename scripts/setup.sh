#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Installs every Debian package the build, tests, benchmarks and demo need, and
# fetches the JUCE 8.0.6 source from Debian into third_party/juce, with our one patch of it
# (scripts/fetch-juce.sh).
# Idempotent and non-interactive; prints nothing when there is nothing to do.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ccache pkg-config dpkg-dev git patch
  clang libclang-rt-14-dev
  libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libglu1-mesa-dev mesa-common-dev
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
  lv2-dev lilv-utils liblilv-dev
  libgtest-dev libbenchmark-dev calf-plugins
  alsa-utils sox python3 python3-numpy python3-matplotlib
  xvfb xauth xdotool imagemagick jackd2 sndfile-tools
  xsettingsd x11-utils x11-xserver-utils dconf-cli
  lintian help2man qemu-user
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

updated=0
apt_update() { [ "$updated" -eq 1 ] || { as_root apt-get update -qq >/dev/null; updated=1; }; }

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The framework's source, from Debian, with our patch.
bash "$root/scripts/fetch-juce.sh"
