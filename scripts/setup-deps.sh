#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again.
set -euo pipefail
packages=(
  cmake ninja-build ccache g++ pkg-config
  libsqlite3-dev sqlite3 nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libqt6svg6-dev libxlsxwriter-dev libfribidi-dev
  qt6-serialport-dev
  libcurl4-openssl-dev libasio-dev libminizip-dev libpugixml-dev libfreexl-dev python3-xlwt fonts-noto-core poppler-utils python3-openpyxl
  xvfb xauth bc fonts-noto-color-emoji xdotool libzint-dev python3-pil
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
