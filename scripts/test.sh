#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh               normal build in build/
#   scripts/test.sh --sanitize    AddressSanitizer and UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --clang       everything built with clang in build-clang/, warnings as errors
# TRACE_WERROR=ON in the environment makes every warning an error in the
# other builds too, as the CI does (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
werror=${TRACE_WERROR:-OFF}
case "${1:-}" in
    "") ;;
    --sanitize)
        build=build-asan
        args=(-DCMAKE_BUILD_TYPE=Debug -DTRACE_SANITIZE=address,undefined -DTRACE_BUILD_BENCH=OFF)
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
        export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        ;;
    --clang)
        build=build-clang
        args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++)
        werror=ON
        ;;
    *) echo "usage: scripts/test.sh [--sanitize | --clang]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -G Ninja "${args[@]}" -DTRACE_WERROR="$werror"
cmake --build "$build" --parallel
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
