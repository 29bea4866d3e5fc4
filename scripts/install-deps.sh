#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging
# Filbrac need.
# Only missing packages are installed; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n
  qt6-qpa-plugins
  libpugixml-dev libicu-dev libfontconfig-dev libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev zbar-tools
  clang libclang-rt-dev
  xvfb xauth x11-utils imagemagick poppler-utils openbox
  dbus at-spi2-core python3-pyatspi
  cups cups-bsd cups-client printer-driver-cups-pdf libcups2-dev
  hyperfine time
  fonts-wine fonts-liberation2 fonts-dejavu-core
  locales
  desktop-file-utils appstream xdotool
  dpkg-dev file lintian
  libreoffice-calc-nogui
  syncthing python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The tests pin the French locale; make sure it exists.
need_locale=0
locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' || need_locale=1

if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ $need_locale -eq 1 ]; then
  $SUDO sed -i 's/^# *\(fr_FR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
