#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test tier (unit, widget, e2e, bench
# checks) through ctest. Output ends with ctest's summary.
#
# QUORVANE_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan instead and runs the tests labelled sanitize there: the unit and widget tiers
# and the start-up, tray and statistics-window end-to-end tests. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=build
# Every option this command relies on, set each time: scripts/run.sh configures the same tree
# with the tests and benchmarks off.
cmake_args=(-DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}" -DQUORVANE_BUILD_TESTS=ON
            -DQUORVANE_BUILD_BENCH=ON -DQUORVANE_SANITIZE=OFF)
# A run that finds no test is a failure, not a pass.
ctest_args=(--no-tests=error)
if [ "${QUORVANE_SANITIZE:-OFF}" = ON ]; then
  build=build-asan
  # Benchmarks measure nothing under the sanitizers.
  cmake_args+=(-DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_BENCH=OFF)
  ctest_args+=(-L sanitize)
  # Memory bounds of end-to-end tests do not hold with the sanitizers' shadow memory.
  export E2E_SANITIZED=1
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
fi
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 900 "${ctest_args[@]}"
