#!/usr/bin/env bash
# Installs what is missing, builds an optimised Boutiquier and runs the benchmark.
#   scripts/bench.sh [--runs R] [N ...]     (N = 100000 1000000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target boutiquier_bench boutiquier
QT_QPA_PLATFORM=offscreen build/bench/bin/boutiquier_bench "$@"
