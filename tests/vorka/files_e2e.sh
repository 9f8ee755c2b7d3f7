#!/bin/bash
# vorka -F over files databases of several repositories: exact and
# regular-expression search, root prefixes, quiet output, refresh with -y.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/tests/vorka/ops_lib.sh"

P=$T/pkgs
mkdir -p "$P"
mk() { # mk NAME VERSION PATH...: a package holding the given files
  local name=$1 ver=$2 f st="$T/.st-$1-$2"
  shift 2
  for f in "$@"; do mkdir -p "$st/$(dirname "$f")" && echo "$name" >"$st/$f"; done
  pkg_build "$st" "$P/$name-$ver-x86_64.pkg.tar.zst" "pkgname = $name" "pkgver = $ver" "arch = x86_64"
  echo "$P/$name-$ver-x86_64.pkg.tar.zst"
}
repo_make "$T/srv/core" core "$(mk coreutils 9.4-2 usr/bin/ls usr/bin/cat)" "$(mk foo-bar 1.2-3 usr/bin/lz)"
repo_make "$T/srv/extra" extra "$(mk busybox 1.36-1 usr/bin/ls usr/bin/sh)"
http_serve "$T/srv"
URL="http://127.0.0.1:$HTTP_PORT"
vorka_env "$T/mnt"
conf_repos "$URL" core extra empty
SYNCD=$VROOT/var/lib/vorka/sync

# No files databases yet: -F finds nothing and never downloads.
expect_run 0 "" V -F usr/bin/ls
expect_eq "no download without -y" "" "$(ls "$SYNCD" 2>/dev/null)"
# -Fy downloads them first; a repository without one is warned about.
run V -Fy usr/bin/ls
expect_eq "-Fy status" 0 "$RC"
expect_eq "-Fy output" ":: Synchronizing package databases...
 $URL/core/core.files
 $URL/extra/extra.files
 $URL/empty/empty.files
usr/bin/ls is owned by coreutils 9.4-2
usr/bin/ls is owned by busybox 1.36-1" "$OUT"
expect_eq "-Fy warning" "warning: failed to fetch empty.files" "$ERR"
expect_eq "-Fy stored" "core.files extra.files" "$(ls "$SYNCD" | tr '\n' ' ' | sed 's/ $//')"

both="usr/bin/ls is owned by coreutils 9.4-2
usr/bin/ls is owned by busybox 1.36-1"
expect_run 0 "$both" V -F /usr/bin/ls
expect_run 0 "$both" V -F "$VROOT/usr/bin/ls"
expect_run 0 "$both" V -F "///usr/bin/ls" usr/bin/cat
expect_run 0 "coreutils
busybox" V -Fq /usr/bin/ls
expect_run 0 "usr/bin/lz is owned by foo-bar 1.2-3" V -F usr/bin/lz
expect_run 0 "" V -F usr/bin
expect_run 0 "" V -F usr/bin/l
expect_run 0 "usr/bin/ls is owned by coreutils 9.4-2
usr/bin/lz is owned by foo-bar 1.2-3
usr/bin/ls is owned by busybox 1.36-1" V -Fx 'bin/l.$'
expect_run 0 "usr/bin/cat is owned by coreutils 9.4-2
usr/bin/ls is owned by coreutils 9.4-2
usr/bin/ls is owned by busybox 1.36-1" V -Fx '^USR/BIN/(ls|cat)$' usr/bin/sh
expect_run 0 "" V -Fx '('
for bad in / ///; do
  run V -F "$bad"
  expect_eq "-F $bad" "1:error: invalid file target" "$RC:$ERR"
done
expect_run 0 "" V -F

# A damaged files database is searched as far as it can be read.
zstd -dc "$SYNCD/core.files" | head -c 1536 | zstd -q -c >"$T/cut.files" && mv "$T/cut.files" "$SYNCD/core.files"
run V -F usr/bin/ls
expect_eq "damaged files database" "0:usr/bin/ls is owned by busybox 1.36-1" "$RC:$(printf '%s\n' "$OUT" | tail -n1)"
echo garbage >"$SYNCD/core.files"
run V -F usr/bin/ls
expect_eq "garbage files database" "0:usr/bin/ls is owned by busybox 1.36-1" "$RC:$OUT"

# -Fy changes the databases and takes the lock; -F alone does not.
lock_hold
run V -Fy usr/bin/sh
expect_eq "-Fy while locked" "1::error: database is locked by another vorka process" "$RC:$OUT:$ERR"
expect_run 0 "usr/bin/sh is owned by busybox 1.36-1" V -F usr/bin/sh
lock_release

e2e_done
