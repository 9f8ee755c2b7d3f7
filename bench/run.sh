#!/bin/bash
# Runs every benchmark on a Release build and prints each figure as a ratio
# against a bound measured in the same run.
#   bench/run.sh [BUILD_DIR]     (default: out/bench, built here)
# Smaller runs: NPKG, NLOCAL, NFILES (query_bench.sh) and the count argument
# of vercmp_bench are read from the environment / defaults.
set -eu
SRC_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${1:-$SRC_DIR/out/bench}
cmake -S "$SRC_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DVORKA_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j2 >/dev/null

echo "== version order"
"$BUILD_DIR/bench/vercmp_bench"
echo "== resolution against database loading"
"$BUILD_DIR/bench/resolve_bench"
echo "== ferlin and vorka -Q against reading the database with cat"
bash "$SRC_DIR/bench/query_bench.sh" "$BUILD_DIR"
echo "== vorka -U against zstd -dc | tar -x"
BUILD_DIR="$BUILD_DIR" bash "$SRC_DIR/bench/extract_bench.sh"
