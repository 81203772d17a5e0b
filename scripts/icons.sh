#!/usr/bin/env bash
# Makes the PNG sizes of the application icon from its SVG (rerun after changing the SVG).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { apt-get install -y -qq --no-install-recommends librsvg2-bin >/dev/null; }
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "share/icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" share/icons/boutiquier.svg \
    -o "share/icons/hicolor/${size}x${size}/apps/fr.boutiquier.Boutiquier.png"
done
echo "share/icons/hicolor: $(find share/icons/hicolor -name '*.png' | wc -l) PNG"
# Windows takes every size from one .ico, built into the program (resources/windows/boutiquier.rc).
command -v convert >/dev/null || { apt-get install -y -qq --no-install-recommends imagemagick >/dev/null; }
convert $(for size in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/fr.boutiquier.Boutiquier.png"; done) \
  resources/windows/boutiquier.ico
echo "resources/windows/boutiquier.ico"
