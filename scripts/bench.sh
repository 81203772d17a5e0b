#!/usr/bin/env bash
# Installs what is missing, builds an optimised Boutiquier and runs the benchmark, with a throw-away
# PostgreSQL cluster for the server shop's figures (stopped at the end, also on failure).
#   scripts/bench.sh [--runs R] [--data shop|uniform] [N ...]     (N = 100000 1000000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target boutiquier_bench boutiquier
cluster=$(bash scripts/pg-test-cluster.sh start --durable)
trap 'bash scripts/pg-test-cluster.sh stop "$cluster"' EXIT
BOUTIQUIER_BENCH_PG="$(cat "$cluster/conninfo")" BOUTIQUIER_BENCH_PG_TLS="$(cat "$cluster/conninfo-tls")" \
  BOUTIQUIER_BENCH_PG_CA="$cluster/ca.crt" QT_QPA_PLATFORM=offscreen \
  build/bench/bin/boutiquier_bench "$@"
