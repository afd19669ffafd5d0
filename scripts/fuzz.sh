#!/usr/bin/env bash
# Runs the reader's fuzz target for a bounded time (default 60 s) with the
# sanitizers. Any crash, hang or undefined behaviour fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTRACE_BUILD_TESTS=OFF -DTRACE_BUILD_BENCH=OFF -DTRACE_BUILD_FUZZ=ON -DTRACE_SANITIZE=address,undefined
cmake --build build-fuzz --target fuzz_reader
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build-fuzz/fuzz/fuzz_reader -max_total_time="$seconds" -timeout=10 -max_len=70000 -print_final_stats=1 \
    "$corpus" fuzz/corpus
