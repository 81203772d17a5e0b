#!/usr/bin/env bash
# Installs what is missing, builds Boutiquier and starts it. Without a display it starts under
# xvfb-run (the window is then invisible; use it for screenshots or checks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target boutiquier boutiquier_webengine
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pas d'écran détecté : démarrage sous xvfb-run (fenêtre invisible)." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/release/bin/boutiquier "$@"
fi
exec build/release/bin/boutiquier "$@"
