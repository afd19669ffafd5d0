#!/usr/bin/env bash
# Builds both programs and runs the generator's command-line mode on the
# shipped example: outer contour examples/outer.txt, inner contour
# examples/inner.txt, default parameters. The program and two preview pictures
# of it drawn by the viewer (flat XY and isometric 3D) are written to
# build-release/example/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRACE_BUILD_TESTS=OFF -DTRACE_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --target korvel skettan

out=build-release/example
mkdir -p "$out"
build-release/generator/korvel --outer examples/outer.txt --inner examples/inner.txt \
    --export "$out/inner_corrected.txt" --program "$out/program.txt"
build-release/viewer/skettan --png "$out/program.png" --view xy --fit examples/outer.txt "$out/program.txt"
build-release/viewer/skettan --png "$out/program_3d.png" --view iso --fit examples/outer.txt "$out/program.txt"
echo "Preview of the program over the outer contour: $out/program.png, isometric: $out/program_3d.png"
