#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time with the sanitizers, the
# libraries under test instrumented for coverage. A crash, a hang (an input
# that runs longer than 10 s), a leak, undefined behaviour or a failed check
# of a target fails the run; the input that did it is kept in
# build-fuzz/artifacts/.
#
#   scripts/fuzz.sh                      every target for its own time (under 4 minutes together)
#   scripts/fuzz.sh --seconds 20         every target for 20 s
#   scripts/fuzz.sh pipeline viewer      only these targets
set -euo pipefail
cd "$(dirname "$0")/.."

# name, seconds, largest input in bytes, and a dictionary of fuzz/dict/ if
# any. The seed corpus of each target is fuzz/corpus/NAME/, the target
# fuzz/fuzz_NAME.cpp. The times together stay within $budget seconds, so
# that the whole run, with a fresh build of the targets (about 30 s) and
# their start-up, stays within 4 minutes; a longer list is refused.
targets=(
    "reader    20 70000 contour"
    "fastreader 25 70000 contour"
    "pipeline  40 4200  contour"
    "params    15 200"
    "sections  20 1000"
    "viewer    35 8400  contour"
    "gcode     25 3000  gcode"
)
budget=180

seconds=""
only=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --seconds=*) seconds=${1#--seconds=}; shift ;;
        -*) echo "usage: scripts/fuzz.sh [--seconds N] [TARGET...]" >&2; exit 2 ;;
        *) only+=("$1"); shift ;;
    esac
done

selected=()
names=()
total=0
for t in "${targets[@]}"; do
    read -r name time _ <<<"$t"
    names+=("$name")
    total=$((total + time))
    if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $name "* ]]; then
        selected+=("$t")
    fi
done
if [ "$total" -gt "$budget" ]; then
    echo "fuzz.sh: the targets' times add up to $total s, more than $budget s" >&2
    exit 2
fi
for o in "${only[@]}"; do
    [[ " ${names[*]} " == *" $o "* ]] || { echo "fuzz.sh: no target named $o (${names[*]})" >&2; exit 2; }
done

scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTRACE_BUILD_TESTS=OFF -DTRACE_BUILD_BENCH=OFF -DTRACE_BUILD_FUZZ=ON -DTRACE_SANITIZE=address,undefined \
      -DTRACE_WERROR="${TRACE_WERROR:-OFF}"
build_targets=()
for t in "${selected[@]}"; do
    read -r name _ <<<"$t"
    build_targets+=("fuzz_$name")
done
cmake --build build-fuzz --parallel 6 --target "${build_targets[@]}"

work=$(mktemp -d)
scratch_base=/dev/shm
[ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/trace-fuzz-XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT
mkdir -p build-fuzz/artifacts

export FUZZ_SCRATCH=$scratch
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for t in "${selected[@]}"; do
    read -r name time max_len dict <<<"$t"
    time=${seconds:-$time}
    options=(-max_total_time="$time" -timeout=10 -rss_limit_mb=2560 -max_len="$max_len" -print_final_stats=1
             -artifact_prefix="build-fuzz/artifacts/$name-")
    [ -n "$dict" ] && options+=(-dict="fuzz/dict/$dict.dict")
    mkdir -p "$work/$name"
    echo "== fuzz_$name for $time s"
    log="$work/$name.log"
    if build-fuzz/fuzz/fuzz_"$name" "${options[@]}" "$work/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
        grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
    else
        status=$?
        # The report: everything but libFuzzer's progress lines.
        grep -vE "^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)" "$log" | tail -n 60
        echo "fuzz_$name FAILED (exit status $status); the input is in build-fuzz/artifacts/"
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz.sh: failed targets: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz.sh: all targets passed"
