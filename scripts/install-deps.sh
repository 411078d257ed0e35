#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian machine.
# Help > User's Guide opens help.pdf through xdg-open (xdg-utils), which hands
# it to the desktop's PDF viewer; the viewer itself is the desktop's choice.
# The install test checks the menu entry and the metainfo file with
# desktop-file-validate (desktop-file-utils) and appstreamcli (appstream).
# The accessibility benchmark starts a private session bus (dbus-run-session,
# in dbus-daemon) and the accessibility bus on it (at-spi2-core).
# The database layer derives the engine's key itself with OpenSSL's libcrypto
# (libssl-dev: its headers; the engine's package does not bring them).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  libsqlcipher-dev libssl-dev libx11-dev libxtst-dev libicu-dev \
  xvfb xauth x11-xserver-utils xdotool fonts-dejavu-core \
  openbox x11-xkb-utils xkb-data \
  xdg-utils desktop-file-utils appstream \
  dbus-daemon at-spi2-core
