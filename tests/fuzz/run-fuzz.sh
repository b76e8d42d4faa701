#!/usr/bin/env bash
# Builds the settings-file fuzz target with clang and fuzzes it for a bounded time, starting
# from the seed files in tests/fixtures/profile-seeds. Fails on any crash, leak, sanitizer
# report or timeout.   run-fuzz.sh SOURCE_ROOT BUILD_DIR [SECONDS]
set -euo pipefail
src=$1
out=$2
seconds=${3:-60}
command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/deps.sh test" >&2; exit 1; }
cmake -S "$src/tests/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$out" -j2
# A fresh working corpus each run keeps runs alike; the seeds are only read.
corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/profile_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 "$corpus" "$src/tests/fixtures/profile-seeds"
echo "fuzz_profile: no crash, leak or sanitizer report in ${seconds} s"
