#!/usr/bin/env bash
# Builds Boutiquier optimised and makes its Debian package:
#   build/package/boutiquier_<version>_<arch>.deb
# Install it with: apt install ./build/package/boutiquier_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Optimised as before (-O2), without debug information: the package strips it (CPACK_STRIP_FILES),
# and making it took a fifth of the build.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DBUILD_TESTING=OFF -DBOUTIQUIER_BENCH=OFF >/dev/null
cmake --build build/release
rm -f build/package/boutiquier_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls build/package/boutiquier_*.deb
