#!/bin/bash
# Installs what is missing, builds, and runs every test. Exit status 0 only
# when every build configuration built and passed.
set -u
. "$(dirname "$0")/lib.sh"

# build_and_test DIR [CMAKE_ARGS...]
build_and_test() {
  local dir=$1
  build "$@" || return 1
  log "testing $dir"
  (cd "$dir" && ctest --output-on-failure </dev/null)
}

ensure_deps || exit 1
status=0
build_and_test "$ROOT/out/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
# Further configurations go here, each as one line, for example:
#   build_and_test "$ROOT/out/asan" -DCMAKE_BUILD_TYPE=Debug -DVORKA_SANITIZE=ON || status=1
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (-O1 keeps it fast; VORKA_SANITIZED=1 lets a test skip what cannot work
# under the sanitizers, such as address-space limits).
VORKA_SANITIZED=1 CTEST_PARALLEL_LEVEL=2 build_and_test "$ROOT/out/asan" -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORKA_SANITIZE=ON || status=1
# A short run of every fuzz target (clang only; longer runs: see README.md).
if command -v clang++ >/dev/null; then
  CXX=clang++ build "$ROOT/out/fuzz" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DVORKA_FUZZ=ON -DVORKA_TESTS=OFF && bash "$ROOT/tests/fuzz/run_fuzz.sh" "$ROOT/out/fuzz" 5 || status=1
fi
[ "$status" -eq 0 ] && log "all tests passed" || log "tests FAILED"
exit "$status"
