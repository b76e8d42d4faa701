#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test tier (unit, widget, e2e, bench
# checks) through ctest. Output ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -G Ninja -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}" >/dev/null
cmake --build build
cd build
ctest --output-on-failure --timeout 900
