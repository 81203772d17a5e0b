#!/usr/bin/env bash
# Installs the Debian 12 packages Boutiquier needs to build, run and test, when they are missing.
set -euo pipefail

packages=(
  build-essential clang clang-format clang-tidy cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qcoro-qt6-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libpq-dev
  libgtest-dev libgmock-dev
  fonts-inter fonts-material-design-icons-iconfont fonts-noto-color-emoji
  xvfb xauth poppler-utils
  at-spi2-core dbus python3-pyatspi
  dpkg-dev lintian desktop-file-utils appstream
  postgresql openssl python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Paquets manquants : ${missing[*]}" >&2
    echo "Relancez en root (ou installez-les avec apt-get install)." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
