#!/bin/bash
# Benchmark of ferlin and vorka -Q.
#   bench/query_bench.sh [BUILD_DIR]   (a Release build gives fair figures)
# ferlin adds 1,000 generated packages one call at a time and in one call;
# vorka -Q, -Qi, -Qo (50 paths) and -Qk run over a generated local database
# of 2,000 packages with 100 files each. Each vorka figure is printed as a
# ratio against a lower bound measured in the same run: cat of every desc
# and files file of the local database. Each timing is the best of 3.
set -eu
SRC_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${1:-$SRC_DIR/build-query-rel}
VORKA=$BUILD_DIR/vorka
FERLIN=$BUILD_DIR/ferlin
NPKG=${NPKG:-1000}
NLOCAL=${NLOCAL:-2000}
NFILES=${NFILES:-100}
W=$(mktemp -d "${TMPDIR:-/tmp}/qbench.XXXXXX")
trap 'rm -rf "$W"' EXIT

now() { date +%s.%N; }
# best3 CMD...: the least wall time of three runs, in seconds.
best3() {
  local best="" i s e d
  for i in 1 2 3; do
    s=$(now)
    "$@" >/dev/null 2>&1 || true
    e=$(now)
    d=$(echo "$e - $s" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$d < $best" | bc -l)" = 1 ]; then best=$d; fi
  done
  echo "$best"
}
report() { printf '%-36s %8.3f s   %6.2f x bound\n' "$1" "$2" "$(echo "$2 / $3" | bc -l)"; }

echo "generating $NPKG package files..."
python3 - "$W/pkgs" "$NPKG" <<'PY'
import io, os, sys, tarfile
out, n = sys.argv[1], int(sys.argv[2])
os.makedirs(out)
def add(t, name, data):
    ti = tarfile.TarInfo(name); ti.size = len(data); ti.mode = 0o644; ti.mtime = 1700000000
    t.addfile(ti, io.BytesIO(data))
for i in range(n):
    name = f"bench{i:05d}"
    info = (f"pkgname = {name}\npkgver = 1.{i}-1\npkgdesc = benchmark package {i}\narch = x86_64\n"
            f"builddate = 1700000000\nisize = {4096 + i}\npackager = Bench <b@example.org>\n"
            f"depend = bench{(i + 1) % n:05d}\nlicense = MIT\n").encode()
    with tarfile.open(f"{out}/{name}-1.{i}-1-x86_64.pkg.tar", "w", format=tarfile.GNU_FORMAT) as t:
        add(t, ".PKGINFO", info)
        add(t, f"usr/share/{name}/README", b"readme\n")
PY
pkgs=("$W"/pkgs/*.pkg.tar)

echo "ferlin ($NPKG packages):"
s=$(now)
for p in "${pkgs[@]}"; do "$FERLIN" -q "$W/each.db.tar.zst" "$p"; done
e=$(now)
each=$(echo "$e - $s" | bc -l)
one=$(best3 bash -c 'rm -f "$0"; exec "$1" -q "$0" "${@:2}"' "$W/one.db.tar.zst" "$FERLIN" "${pkgs[@]}")
[ "$(zstd -dc "$W/one.db.tar.zst" | tar -tf - | wc -l)" = "$NPKG" ] || echo "warning: one-call database incomplete" >&2
[ "$(zstd -dc "$W/each.db.tar.zst" | tar -tf - | wc -l)" = "$NPKG" ] || echo "warning: per-call database incomplete" >&2
# Bound of one call on the full database: its two children alone (read the
# old database, compress the new one).
zstd -dc "$W/each.db.tar.zst" >"$W/each.tar"
bound_call=$(best3 bash -c 'zstd -dc "$0" >/dev/null; zstd -q -c <"$1" >/dev/null' "$W/each.db.tar.zst" "$W/each.tar")
last_call=$(best3 "$FERLIN" -q "$W/each.db.tar.zst" "${pkgs[0]}")
bound_f=$(best3 bash -c 'cat "$@" | sha256sum; zstd -q -c <"$0"' "$W/each.tar" "${pkgs[@]}")
printf '%-36s %8.3f s   (%.2f ms per call)\n' "one package per call, $NPKG calls" "$each" "$(echo "$each * 1000 / $NPKG" | bc -l)"
report "one call on the full database" "$last_call" "$bound_call"
echo "  (bound: zstd -dc of the database + zstd -q -c of its tar, $bound_call s)"
report "all packages in one call" "$one" "$bound_f"
echo "  (bound: cat + sha256sum of all package files + zstd of the result, $bound_f s)"

echo "generating a local database of $NLOCAL packages x $NFILES files..."
python3 - "$W/root" "$NLOCAL" "$NFILES" <<'PY'
import hashlib, os, sys
root, n, nf = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
local = f"{root}/var/lib/vorka/local"
os.makedirs(local); os.makedirs(f"{root}/etc")
open(f"{root}/etc/vorka.conf", "w").write("[options]\nArchitecture = x86_64\n")
digest = hashlib.sha256(b"x\n").hexdigest()
for i in range(n):
    name = f"pkg{i:05d}"
    d = f"{local}/{name}-1.0-1"
    os.makedirs(d)
    open(f"{d}/desc", "w").write(
        f"%NAME%\n{name}\n\n%VERSION%\n1.0-1\n\n%DESC%\nlocal benchmark package {i}\n\n"
        f"%ARCH%\nx86_64\n\n%BUILDDATE%\n1700000000\n\n%INSTALLDATE%\n1700000100\n\n"
        f"%SIZE%\n{100000 + i}\n\n%REASON%\n{i % 2}\n\n")
    files = [f"usr/share/{name}/"] + [f"usr/share/{name}/f{j:03d}" for j in range(nf - 1)]
    open(f"{d}/files", "w").write("%FILES%\n" + "".join(f + "\n" for f in files))
    open(f"{d}/depends", "w").write(f"pkg{(i + 1) % n:05d}\n")
    open(f"{d}/mtree", "w").write("#mtree\n" + "".join(
        f"./{f} mode=644 sha256digest={digest}\n" for f in files[1:]))
    os.makedirs(f"{root}/{files[0]}")
    for f in files[1:]:
        open(f"{root}/{f}", "w").write("x\n")
PY
LDB=$W/root/var/lib/vorka/local
V() { "$VORKA" --root "$W/root" --config "$W/root/etc/vorka.conf" "$@"; }
owned=()
for i in $(seq 0 49); do owned+=("/usr/share/pkg$(printf %05d $((i * 37 % NLOCAL)))/f$(printf %03d $((NFILES > 43 ? 42 : NFILES - 2)))"); done
cat "$LDB"/*/desc "$LDB"/*/files >/dev/null  # warm the page cache
bound=$(best3 sh -c 'cat "$1"/*/desc "$1"/*/files' sh "$LDB")
echo "vorka over $NLOCAL x $NFILES (bound: cat of all desc and files, $bound s):"
report "-Q" "$(best3 V -Q)" "$bound"
report "-Qi" "$(best3 V -Qi)" "$bound"
report "-Qo (50 paths)" "$(best3 V -Qo "${owned[@]}")" "$bound"
report "-Qo (1 path)" "$(best3 V -Qo "${owned[0]}")" "$bound"
report "-Qk" "$(best3 V -Qk)" "$bound"
[ "$(V -Q | wc -l)" = "$NLOCAL" ] || echo "warning: -Q listed the wrong number of packages" >&2
[ "$(V -Qo "${owned[@]}" | wc -l)" = 50 ] || echo "warning: -Qo answered the wrong number of paths" >&2
