#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian machine.
# Help > User's Guide opens help.pdf through xdg-open (xdg-utils), which hands
# it to the desktop's PDF viewer; the viewer itself is the desktop's choice.
# The install test checks the menu entry and the metainfo file with
# desktop-file-validate (desktop-file-utils) and appstreamcli (appstream).
# The accessibility benchmark and the xtst_a11y_* tests start a private
# session bus (dbus-run-session, in dbus-daemon) and the accessibility bus on
# it (at-spi2-core); the tests type into the program with xdotool.
# The database layer derives the engine's key itself with OpenSSL's libcrypto
# (libssl-dev: its headers; the engine's package does not bring them).
# The build links with lld (LLVM's linker), which takes a quarter of GNU ld's
# processor time on each test program.
#
# When every package is already installed it asks nothing of apt-get and
# needs no root: a second start of scripts/run.sh goes straight to the build.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlcipher-dev libssl-dev libx11-dev libxtst-dev libicu-dev
  xvfb xauth x11-xserver-utils xdotool fonts-dejavu-core
  openbox x11-xkb-utils xkb-data
  xdg-utils desktop-file-utils appstream
  dbus-daemon at-spi2-core
)
# One question to dpkg for all of them; a package it does not know is missing.
installed="$(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null |
  awk -F'\t' '$2 == "install ok installed" { print $1 }' || true)"
missing=()
for package in "${packages[@]}"; do
  if ! grep -qxF "$package" <<<"$installed"; then missing+=("$package"); fi
done
if [ "${#missing[@]}" -eq 0 ]; then exit 0; fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
