#!/usr/bin/env bash
# Style checks, run by ctest (label lint):
#   scripts/lint.sh format          every tracked C++ file is as clang-format leaves it
#   scripts/lint.sh tidy BUILD_DIR  clang-tidy (.clang-tidy) finds nothing in the program's
#                                   code, with the build's compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?usage: lint.sh format|tidy [BUILD_DIR]}
case $mode in
format)
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
    ;;
tidy)
    build=${2:?usage: lint.sh tidy BUILD_DIR}
    [ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 1; }
    git ls-files -z 'app/*.cpp' 'components/*.cpp' 'platform/*.cpp' 'registry/*.cpp' \
        'resources/*.cpp' 'settings/*.cpp' |
        xargs -0 -n 4 -P "$(nproc)" clang-tidy-14 -p "$build" --quiet \
            --extra-arg=-Wno-unknown-warning-option
    ;;
*) echo "usage: lint.sh format|tidy [BUILD_DIR]" >&2; exit 2 ;;
esac
