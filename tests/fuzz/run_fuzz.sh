#!/bin/bash
# Runs every fuzz target for SECONDS seconds each, one after another.
#   tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
# BUILD_DIR is a tree configured with CXX=clang++ -DVORKA_FUZZ=ON and built
# (its programs are in BUILD_DIR/fuzz). Each target starts from its seed
# corpus in tests/fuzz/corpus/<name>; new inputs it finds go to
# BUILD_DIR/fuzz/corpus/<name>, crashing ones to BUILD_DIR/fuzz/findings.
# Exit status 0 only when no target found anything.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
src=$(cd "$(dirname "$0")" && pwd)
fuzz="$build/fuzz"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$src"/*_fuzz.cpp; do
    n=${f##*/}
    targets+=("${n%_fuzz.cpp}")
  done
fi

mkdir -p "$fuzz/findings"
status=0
for t in "${targets[@]}"; do
  prog="$fuzz/fuzz_$t"
  if [ ! -x "$prog" ]; then
    echo "run_fuzz: $prog is missing (build the fuzz tree first)" >&2
    status=1
    continue
  fi
  mkdir -p "$fuzz/corpus/$t"
  log="$fuzz/findings/$t.log"
  printf '==> fuzz_%s for %ss\n' "$t" "$seconds"
  # Leak checks stay on (libFuzzer reports leaks after an input); a run
  # over 10 s for one input, or 2 GB of memory, is a finding too.
  if ! "$prog" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$fuzz/findings/$t-" \
      "$fuzz/corpus/$t" "$src/corpus/$t" >"$log" 2>&1; then
    echo "run_fuzz: fuzz_$t found a problem; see $log and $fuzz/findings" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/   /"
  fi
done
exit "$status"
