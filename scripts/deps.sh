#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
# Usage: deps.sh [--tests] [more packages...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libx11-dev libx11-xcb-dev libxcb-xrm-dev libxfixes-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libxft-dev libfontconfig-dev fonts-liberation libturbojpeg0-dev libcrypt-dev libxkbcommon-dev
  libgtest-dev
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xauth xdotool openbox twm icewm xfwm4 dbus dbus-x11 x11-xkb-utils x11-utils apitrace)
  shift
fi
packages+=("$@")  # what a development script needs beyond these

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "quenmira: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
