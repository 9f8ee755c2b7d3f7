# Shared helpers for the end-to-end tests. Source it from a *_e2e.sh script:
#   . "$SRC_DIR/tests/lib/e2e.sh"
# BUILD_DIR (built programs) and SRC_DIR (source tree) come from CTest.
set -u
: "${BUILD_DIR:?BUILD_DIR must name the build directory}"
: "${SRC_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
VORKA="$BUILD_DIR/vorka"
FERLIN="$BUILD_DIR/ferlin"
OBRINCTL="$BUILD_DIR/obrinctl"

T=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
E2E_FAILS=0
E2E_PIDS=()
e2e_cleanup() {
  local p
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$T"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; E2E_FAILS=$((E2E_FAILS + 1)); }
pass() { :; }
# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    printf -- '--- expected\n%s\n--- actual\n%s\n---\n' "$2" "$3" >&2
  fi
}
# run CMD...: sets OUT, ERR, RC (never aborts the script)
run() {
  "$@" >"$T/.out" 2>"$T/.err" </dev/null
  RC=$?
  OUT=$(cat "$T/.out")
  ERR=$(cat "$T/.err")
}
# expect_run RC EXPECTED_STDOUT CMD...
expect_run() {
  local want_rc=$1 want_out=$2
  shift 2
  run "$@"
  expect_eq "exit status of: $*" "$want_rc" "$RC"
  expect_eq "stdout of: $*" "$want_out" "$OUT"
}
e2e_done() {
  if [ "$E2E_FAILS" -ne 0 ]; then
    echo "$E2E_FAILS check(s) failed" >&2
    exit 1
  fi
  echo "ok"
  exit 0
}

# pkg_build STAGE OUTFILE "key = value"...
# Writes .PKGINFO from the lines, an .MTREE with the sha256 digest of every
# regular file, and packs STAGE into OUTFILE (zstd for .zst, gzip for .gz,
# plain tar otherwise). Metadata members come first.
pkg_build() {
  local stage=$1 out=$2 line f
  shift 2
  : >"$stage/.PKGINFO"
  for line in "$@"; do printf '%s\n' "$line" >>"$stage/.PKGINFO"; done
  (
    cd "$stage" || exit 1
    {
      echo "#mtree"
      find . -mindepth 1 ! -name .PKGINFO ! -name .MTREE ! -name .INSTALL -type f | LC_ALL=C sort |
        while read -r f; do
          echo "$f type=file mode=644 sha256digest=$(sha256sum "$f" | cut -d' ' -f1)"
        done
    } >.MTREE
    local meta=(.PKGINFO .MTREE)
    [ -f .INSTALL ] && meta+=(.INSTALL)
    local rest
    rest=$(find . -mindepth 1 -maxdepth 1 ! -name .PKGINFO ! -name .MTREE ! -name .INSTALL -printf '%P\n' | LC_ALL=C sort)
    # shellcheck disable=SC2086
    tar --format=gnu --owner=0 --group=0 -cf "$out.tar" "${meta[@]}" $rest
  ) || return 1
  case "$out" in
    *.zst) zstd -q -f --rm "$out.tar" -o "$out" ;;
    *.gz) gzip -c "$out.tar" >"$out" && rm -f "$out.tar" ;;
    *) mv "$out.tar" "$out" ;;
  esac
}

# pkg_quick OUTDIR NAME VERSION [extra .PKGINFO lines...]
# A package holding usr/share/NAME/NAME.txt; prints the package file path.
pkg_quick() {
  local dir=$1 name=$2 ver=$3
  shift 3
  local stage="$T/.stage-$name-$ver-$RANDOM"
  mkdir -p "$stage/usr/share/$name" "$dir"
  echo "$name $ver" >"$stage/usr/share/$name/$name.txt"
  local out="$dir/$name-$ver-x86_64.pkg.tar.zst"
  pkg_build "$stage" "$out" "pkgname = $name" "pkgver = $ver" "pkgdesc = the $name package" \
    "arch = x86_64" "builddate = 1700000000" "size = 4" "packager = Test <t@example.org>" "$@" || return 1
  rm -rf "$stage"
  echo "$out"
}

# http_serve DIR: serves DIR on 127.0.0.1; sets HTTP_PORT.
http_serve() {
  local dir=$1 i
  HTTP_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$dir" "$HTTP_PORT" >"$T/.http.log" 2>&1 &
  E2E_PIDS+=($!)
  for i in $(seq 1 50); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$HTTP_PORT),0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "http server did not start" >&2
  return 1
}

# vorka_env ROOT: makes ROOT an installation root with an empty config at
# ROOT/etc/vorka.conf; V runs vorka on it.
vorka_env() {
  VROOT=$1
  mkdir -p "$VROOT/etc" "$VROOT/var/lib/vorka/local" "$VROOT/var/cache/vorka/pkg"
  [ -f "$VROOT/etc/vorka.conf" ] || printf '[options]\nArchitecture = x86_64\n' >"$VROOT/etc/vorka.conf"
}
V() { "$VORKA" --root "$VROOT" --config "$VROOT/etc/vorka.conf" "$@"; }
