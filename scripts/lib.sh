# Shared by run-tests.sh and demo.sh: installs what the project needs on a
# Debian machine and builds it. Source it; it defines functions only.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# command:package pairs. Required ones first; the optional ones (fuzzing,
# manual pages, the preferred signature verifier) may be unavailable.
REQUIRED_DEPS=(cmake:cmake g++:g++ make:make zstd:zstd gzip:gzip wget:wget gpg:gnupg gpgv:gpgv
  sqv:sqv bsdtar:libarchive-tools python3:python3 busybox:busybox-static)
OPTIONAL_DEPS=(clang:clang groff:groff)

log() { printf '==> %s\n' "$*"; }

# Prints the packages whose command (or header, for GoogleTest) is missing.
missing_packages() {
  local pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || echo "${pair#*:}"
  done
}

apt_install() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root to install: $*" >&2; return 1; }
    sudo=(sudo)
  fi
  log "installing: $*"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" </dev/null
}

# Installs every missing dependency with apt-get; fails only when a
# required one cannot be installed.
ensure_deps() {
  local required optional p
  mapfile -t required < <(missing_packages "${REQUIRED_DEPS[@]}")
  [ -f /usr/include/gtest/gtest.h ] || required+=(libgtest-dev)
  mapfile -t optional < <(missing_packages "${OPTIONAL_DEPS[@]}")
  # libFuzzer's runtime comes apart from clang itself.
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    optional+=(libclang-rt-dev)
  [ ${#required[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq </dev/null || return 1
  else
    sudo apt-get update -qq </dev/null || return 1
  fi
  if [ ${#required[@]} -gt 0 ]; then
    apt_install "${required[@]}" || return 1
  fi
  for p in "${optional[@]}"; do
    apt_install "$p" || echo "warning: optional package $p not installed" >&2
  done
}

# build DIR [CMAKE_ARGS...]: configures and builds the tree into DIR.
build() {
  local dir=$1
  shift
  log "building in $dir ($*)"
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j2
}
