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
  lintian help2man qemu-user parallel
  g++-aarch64-linux-gnu
  libasound2-dev:arm64 libcurl4-openssl-dev:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64
  zlib1g-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64
  libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64
)
# The emulators and the cross compiler that make test runs the other processors' builds with.
commands=(qemu-x86_64 qemu-aarch64 aarch64-linux-gnu-g++ parallel)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive

# The ARM build links the framework's system libraries as Debian builds them for ARM.
dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64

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

for c in "${commands[@]}"; do
  command -v "$c" > /dev/null || { echo "setup: $c is missing after installing the packages" >&2; exit 1; }
done

# The framework's source, from Debian, with our patch.
bash "$root/scripts/fetch-juce.sh"
