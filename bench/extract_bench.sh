#!/bin/bash
# Installing with vorka -U against the bound of plain decompression and
# extraction (zstd -dc PKG | tar -x -C ROOT), on the same files in one run:
# one package of 200 MiB in 5,000 files, and 100 small packages.
# Usage: BUILD_DIR=build bench/extract_bench.sh
set -eu
: "${BUILD_DIR:?BUILD_DIR must name the build directory}"
SRC_DIR=$(cd "$(dirname "$0")/.." && pwd)
. "$SRC_DIR/tests/lib/e2e.sh"
set +u

now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc; }

# make_stage DIR FILES SIZE: FILES files of SIZE bytes of random data.
make_stage() {
  mkdir -p "$1/usr/share/bench"
  local i
  for i in $(seq 1 "$2"); do head -c "$3" /dev/urandom >"$1/usr/share/bench/f$i"; done
}

fresh_root() { rm -rf "$1"; vorka_env "$1"; }

# One large package.
make_stage "$T/big" 5000 41943
pkg_build "$T/big" "$T/big-1.pkg.tar.zst" "pkgname = big" "pkgver = 1"
mkdir -p "$T/plain"
sync
t0=$(now); zstd -dc "$T/big-1.pkg.tar.zst" | tar -x -C "$T/plain"; t1=$(now)
fresh_root "$T/root"
t2=$(now); V -U --noconfirm "$T/big-1.pkg.tar.zst" >/dev/null 2>&1; t3=$(now)
bound=$(seconds "$t0" "$t1"); ours=$(seconds "$t2" "$t3")
printf 'one package, 200 MiB in 5000 files: tar %.2fs, vorka %.2fs, ratio %.2f (goal <= 1.3)\n' \
  "$bound" "$ours" "$(echo "$ours / $bound" | bc -l)"

# 100 small packages in one transaction.
pkgs=()
for n in $(seq 1 100); do
  rm -rf "$T/s"
  make_stage "$T/s" 20 8192
  mv "$T/s/usr/share/bench" "$T/s/usr/share/bench$n"
  pkg_build "$T/s" "$T/small$n-1.pkg.tar.zst" "pkgname = small$n" "pkgver = 1"
  pkgs+=("$T/small$n-1.pkg.tar.zst")
done
rm -rf "$T/plain" && mkdir -p "$T/plain"
t0=$(now); for p in "${pkgs[@]}"; do zstd -dc "$p" | tar -x -C "$T/plain"; done; t1=$(now)
fresh_root "$T/root"
t2=$(now); V -U --noconfirm "${pkgs[@]}" >/dev/null 2>&1; t3=$(now)
bound=$(seconds "$t0" "$t1"); ours=$(seconds "$t2" "$t3")
printf '100 small packages: tar %.2fs, vorka %.2fs, ratio %.2f (goal <= 1.5)\n' \
  "$bound" "$ours" "$(echo "$ours / $bound" | bc -l)"
