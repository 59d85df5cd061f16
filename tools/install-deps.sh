#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need
# (with the argument `fuzz`, also those of the fuzz targets).
# Idempotent and quiet when everything is already there; works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libglew-dev libglm-dev nlohmann-json3-dev libimgui-dev
  libopencv-dev
  liblzf-dev
  libpcap-dev libgps-dev gpsd
  libosmium2-dev libprotozero-dev libexpat1-dev libbz2-dev zlib1g-dev libdeflate-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth x11-apps xdotool imagemagick libgl1-mesa-dri
  osmium-tool
  cyclonedds-dev cyclonedds-tools iproute2
  clang-format
)
# `make fuzz`: clang with libFuzzer and its sanitizer runtimes.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
