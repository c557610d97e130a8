#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; installs only
# what is missing, so running it again is quick and changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  libjpeg62-turbo-dev libtiff-dev liblcms2-dev libexempi-dev libexif-dev
  zlib1g-dev libminizip-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libimage-exiftool-perl libtiff-tools libjpeg-turbo-progs time
  # zipinfo reads the setup payload archives in the setup tests.
  unzip
  # desktop-file-validate checks the installer's desktop entries in the setup tests.
  desktop-file-utils
  fonts-dejavu-core fonts-ipafont-gothic
  xvfb xdotool x11-utils libx11-dev libxft-dev
  # A window manager for the start benchmark: the window opens maximised as on a desktop.
  openbox
  python3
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
