#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those still missing.
# Uses sudo when not run as root. Sourced or run by the other scripts. With
# --speech also those of the screen-reader walk (scripts/orca-walk.sh): the
# screen reader, the speech server with its dummy output, the accessibility
# bus's Python client and xdotool, about 25 MB to download on Debian 12.
set -euo pipefail

LUMORA_PACKAGES=(
  cmake g++ make ninja-build git pkg-config
  qtbase5-dev qtbase5-dev-tools qtbase5-private-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-fonttools
  clang libclang-rt-14-dev
  xvfb xauth x11-utils
  dbus-daemon dbus-bin at-spi2-core
  dpkg-dev file desktop-file-utils lintian help2man man-db
  faketime libfaketime
  libnova-dev libkf5widgetsaddons-dev tzdata
)
if [ "${1:-}" = "--speech" ]; then
  LUMORA_PACKAGES+=(orca speech-dispatcher speech-dispatcher-audio-plugins python3-pyatspi xdotool)
fi

missing=()
for p in "${LUMORA_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
