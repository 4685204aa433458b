#!/usr/bin/env bash
# Installs the Debian packages that building and testing Osmivane need.
# Idempotent: when every package is present it does nothing and touches no
# package list. Runs as root, or through sudo when available.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries the plug-in links
  libsrt-openssl-dev libavcodec-dev libavutil-dev libcurl4-openssl-dev
  dpf-source libstb-dev fonts-roboto
  libgl-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libosmesa6-dev libegl-dev
  # independent peers and helpers used by the tests
  ffmpeg srt-tools xvfb mesa-utils nftables iproute2 strace xdotool xclip librsvg2-bin
  # runs the baseline x86-64 code paths on an emulated processor without AVX
  qemu-user
  # the HTTP tests make their TLS certificates and serve with OpenSSL
  openssl libssl-dev
  # benchmarks only: reference resamplers to measure ours against
  libsamplerate0-dev libsoxr-dev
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

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and not root; run as root" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
