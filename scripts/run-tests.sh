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
[ "$status" -eq 0 ] && log "all tests passed" || log "tests FAILED"
exit "$status"
