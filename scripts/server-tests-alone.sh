#!/usr/bin/env bash
# Runs every test of build/test/bin/boutiquier_tests alone, each on a fresh throw-away PostgreSQL
# cluster of its own, so that a test that passes only once another one has made the tables of the
# cluster's shared database (boutiquier_test) fails here. Every test is run, not only those that
# reach the server: a cluster starts in under a second, and a list of the server's tests kept by
# hand would miss the next one. The tests run several at a time, each with its own cluster (the
# cluster script picks free ports).
#   scripts/server-tests-alone.sh [PATTERN] [JOBS]
#     PATTERN  a --gtest_filter pattern choosing the tests (all of them by default: '*')
#     JOBS     how many tests (and clusters) at once (6 by default)
# Prints the end of each failed test's output, then "N passed, N failed" (with how many skipped
# themselves: a child process that only another test starts) and the failed names; exits 1 when
# one failed. About a minute and a half for the ~360 tests, 6 at once, on 15 cores. Build first (build/test, as in README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
pattern=${1:-*}
jobs=${2:-6}
binary=$PWD/build/test/bin/boutiquier_tests
[ -x "$binary" ] || { echo "no $binary: build first" >&2; exit 2; }
results=$(mktemp -d /tmp/boutiquier-alone.XXXXXX)
trap 'rm -rf "$results"' EXIT

# One test on a fresh cluster, stopped however the test ends (the run interrupted too); the output
# of a test that failed kept in the results' folder, its name in "passed", "skipped" or "failed".
run_one() {
  local name=$1 pg rc=0
  local log="$RESULTS/$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.-' '_').log"
  if ! pg=$(bash scripts/pg-test-cluster.sh start 2>"$log"); then
    echo "$name" >>"$RESULTS/failed"
    return 0
  fi
  trap 'bash scripts/pg-test-cluster.sh stop "$pg"' EXIT
  BOUTIQUIER_TEST_PG=$(cat "$pg/conninfo") \
    BOUTIQUIER_TEST_PG_CAISSE=$(cat "$pg/conninfo-caisse") \
    BOUTIQUIER_TEST_PG_TLS=$(cat "$pg/conninfo-tls") \
    BOUTIQUIER_TEST_PG_CA="$pg/ca.crt" \
    BOUTIQUIER_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen \
    timeout --foreground 600 "$BINARY" --gtest_filter="$name" >>"$log" 2>&1 || rc=$?
  bash scripts/pg-test-cluster.sh stop "$pg"
  trap - EXIT
  # A filter that matched nothing also exits 0: the test must have been run and passed, or have
  # skipped itself (a child process that only another test starts).
  if [ "$rc" = 0 ] && grep -q '^\[  PASSED  \] 1 test' "$log"; then
    echo "$name" >>"$RESULTS/passed"
    rm -f "$log"
  elif [ "$rc" = 0 ] && grep -q '^\[  SKIPPED \] 1 test' "$log"; then
    echo "$name" >>"$RESULTS/skipped"
    rm -f "$log"
  else
    echo "$name" >>"$RESULTS/failed"
  fi
}
export -f run_one
export RESULTS=$results BINARY=$binary

# The list's suites end with a dot and its tests are indented under them (a parameterised test's
# value follows a '#', left out).
"$binary" --gtest_list_tests --gtest_filter="$pattern" 2>/dev/null |
  awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }' >"$results/names"
start=$SECONDS
xargs -a "$results/names" -d '\n' -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
touch "$results/passed" "$results/skipped" "$results/failed"
for log in "$results"/*.log; do
  [ -e "$log" ] || continue
  echo "=== $(basename "$log" .log) (the end of its output)"
  tail -n 40 "$log"
done
echo "$(wc -l <"$results/passed") passed, $(wc -l <"$results/failed") failed" \
  "($(wc -l <"$results/skipped") skipped themselves; $((SECONDS - start)) s, $jobs at once)"
if [ -s "$results/failed" ]; then
  echo "Failed alone:"
  sort "$results/failed" | sed 's/^/  /'
  exit 1
fi
