#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Safe to repeat: apt-get runs only when something is missing.
set -euo pipefail

KS_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev clang-format git
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core xvfb xauth
  srecord hyperfine
  dpkg-dev desktop-file-utils groff-base
  libtelnet-dev ser2net python3-serial python3-labgrid python3-pytest
  libelf-dev elfutils
)

missing=()
for p in "${KS_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
