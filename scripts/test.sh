#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite twice, warnings as
# errors: once built by g++, once built by Clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, so that code only one compiler accepts fails here. Between the two,
# the Debian package is made and checked. The server shop's tests run against a real PostgreSQL
# cluster that this script starts and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# The tests mostly wait (on the window, the server, a file): twice as many as cores keep them busy.
test_jobs=$((2 * jobs))
# How long each step took, printed at the end.
step_times=()
step_start=$SECONDS
step_done() {
  step_times+=("$(printf '%5d s  %s' $((SECONDS - step_start)) "$1")")
  step_start=$SECONDS
}

# A throw-away PostgreSQL cluster for the server shop's tests, stopped however the run ends.
pg_dir=$(bash scripts/pg-test-cluster.sh start)
package_pid=""
trap '[ -z "$package_pid" ] || kill "$package_pid" 2>/dev/null; bash scripts/pg-test-cluster.sh stop "$pg_dir"' EXIT
BOUTIQUIER_TEST_PG=$(cat "$pg_dir/conninfo")
BOUTIQUIER_TEST_PG_CAISSE=$(cat "$pg_dir/conninfo-caisse") # a role that must give its password
# The same cluster over TCP with TLS, and the authority that signed its certificate.
BOUTIQUIER_TEST_PG_TLS="$(cat "$pg_dir/conninfo-tls")"
BOUTIQUIER_TEST_PG_CA="$pg_dir/ca.crt"
export BOUTIQUIER_TEST_PG BOUTIQUIER_TEST_PG_CAISSE BOUTIQUIER_TEST_PG_TLS BOUTIQUIER_TEST_PG_CA BOUTIQUIER_REQUIRE_PG=1

# The tests leave nothing in the source tree: what git sees there (outside the build folders) is
# the same after each run as before it.
tree_state() { git status --porcelain=v1 --untracked-files=all --ignored 2>/dev/null | grep -v ' build/' || true; }
tree_before=$(tree_state)
check_tree_untouched() {
  local now
  now=$(tree_state)
  if [ "$now" != "$tree_before" ]; then
    echo "The tests left files in the source tree:" >&2
    diff <(echo "$tree_before") <(echo "$now") >&2 || true
    exit 1
  fi
}

# The ten slowest tests of a run (what to make faster first), from the times ctest keeps.
slowest() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] || return 0
  echo "The ten slowest tests of $1 (seconds):"
  # sed reads the whole list: head would leave sort writing into a closed pipe, and under
  # pipefail that SIGPIPE (exit 141) failed a run whose tests had all passed.
  awk 'NF == 3 { printf "%8.1f  %s\n", $3, $1 }' "$costs" | sort -rn | sed -n '1,10p'
}

CC=gcc CXX=g++ cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOUTIQUIER_WERROR=ON >/dev/null
cmake --build build/test
step_done "g++ build"
# The Debian package is built while the g++ tests run: they mostly wait, the compiler takes the
# cores they leave.
bash scripts/package.sh >build/package.log 2>&1 &
package_pid=$!
# No test may hang the run: one that has not ended after ten minutes fails.
ctest --test-dir build/test --output-on-failure --timeout 600 -j "$test_jobs"
step_done "g++ tests (the package built meanwhile)"
slowest build/test
check_tree_untouched

# The Debian package: made, unpacked, started once, validated.
if ! wait "$package_pid"; then
  package_pid=""
  cat build/package.log >&2
  echo "The Debian package could not be made." >&2
  exit 1
fi
package_pid=""
tail -n 1 build/package.log
bash scripts/check-package.sh
step_done "package (what was left of its build, and its checks)"

CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOUTIQUIER_WERROR=ON \
  -DBOUTIQUIER_SANITIZE=ON -DBOUTIQUIER_CLANG_TIDY=ON -DBOUTIQUIER_BENCH=OFF >/dev/null
cmake --build build/sanitize
step_done "Clang build with clang-tidy"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp \
  ctest --test-dir build/sanitize --output-on-failure --timeout 600 -j "$test_jobs" -LE no-sanitizer
step_done "Clang tests under the sanitizers"
slowest build/sanitize
check_tree_untouched
echo "Time of each step:"
printf '%s\n' "${step_times[@]}"
echo "$((SECONDS / 60)) min $((SECONDS % 60)) s in all"
