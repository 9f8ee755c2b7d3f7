#!/bin/bash
# vorka -S against repositories served over HTTP on 127.0.0.1 and file://:
# every mode, the refresh rules, the cache and its cleaning, and failures
# that must leave the installed system as it was.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/tests/vorka/ops_lib.sh"
export TZ=UTC

P=$T/pkgs
alpha=$(pkg_quick "$P" alpha 1.0-1 "depend = beta" "group = tools" "group = base")
beta=$(pkg_quick "$P" beta 2.0-1 "group = tools")
gamma=$(pkg_quick "$P" gamma 1.0-1 "pkgdesc = Gamma editor")
delta=$(pkg_quick "$P" delta 3.0-1 "provides = virt=1.0")
repo_make "$T/srv/core" core "$alpha" "$beta" "$gamma"
repo_make "$T/srv/extra" extra "$delta"
http_serve "$T/srv"
URL="http://127.0.0.1:$HTTP_PORT"
vorka_env "$T/root"
conf_repos "$URL" core extra
CACHE=$VROOT/var/cache/vorka/pkg
sed -i "/^\[options\]/a CacheDir = $CACHE\nCacheDir = $T/nocache" "$VROOT/etc/vorka.conf"
SYNCD=$VROOT/var/lib/vorka/sync

# Nothing to do at all: no targets, no -u, no -y.
expect_run 0 "" V -S
# Only the install path refreshes: the question modes work on what is on
# disk (nothing yet) and download nothing.
for mode in -Sys -Syl -Syg -Syi; do
  expect_run 0 "" V $mode alpha
done
run V -Syp alpha
expect_eq "-Syp without databases" "1::error: target not found: alpha" "$RC:$OUT:$ERR"
expect_eq "no database after question modes" "" "$(ls "$SYNCD" 2>/dev/null)"
run V -Syc
expect_eq "-Syc: no refresh" "0:" "$RC:$(ls "$SYNCD" 2>/dev/null)"

# -Sy alone refreshes and installs nothing; twice is the same as once.
refresh_out=":: Synchronizing package databases...
 $URL/core/core.db
 $URL/extra/extra.db"
expect_run 0 "$refresh_out" V -Sy
expect_run 0 "$refresh_out" V -Syy
expect_run 0 "" V -Qq
expect_eq "databases stored" "core.db extra.db" "$(ls "$SYNCD" | tr '\n' ' ' | sed 's/ $//')"

# Search.
expect_run 0 "core/alpha 1.0-1
    the alpha package
    (tools base)" V -Ss alp
expect_run 0 "core/alpha 1.0-1
    the alpha package
    (tools base)" V -Ss ALPHA nosuchword
expect_run 0 "core/gamma 1.0-1
    Gamma editor" V -Ss 'gamma ed'
expect_run 0 "alpha
beta" V -Ssq '^(alpha|beta)$'
expect_run 0 "" V -Ss zzz
for bad in "" "("; do
  if [ -z "$bad" ]; then run V -Ss; else run V -Ss "$bad"; fi
  expect_eq "-Ss '$bad'" "1:error: no search term" "$RC:$ERR"
done

# Information, listing, groups.
run V -Si alpha nosuch
expect_eq "-Si status" 0 "$RC"
expect_eq "-Si block start" "Repository     core
Name           alpha
Version        1.0-1" "$(printf '%s\n' "$OUT" | head -n3)"
expect_eq "-Si warning" "warning: package 'nosuch' was not found" "$ERR"
expect_run 0 "" V -Si
expect_run 0 "alpha 1.0-1
beta 2.0-1
gamma 1.0-1
delta 3.0-1" V -Sl core
expect_run 0 "tools alpha
base alpha
tools beta" V -Sg
expect_run 0 "base alpha" V -Sg base nogroup

# Print: URLs of the targets and their dependencies, nothing downloaded,
# no refresh even with -y, no upgrades with -u.
expect_run 0 "$URL/core/beta-2.0-1-x86_64.pkg.tar.zst
$URL/core/alpha-1.0-1-x86_64.pkg.tar.zst" V -Syp alpha
expect_run 0 "$URL/extra/delta-3.0-1-x86_64.pkg.tar.zst" V -Sp virt
run V -Sp nosuch
expect_eq "-Sp unknown" "1:error: target not found: nosuch" "$RC:$ERR"
expect_eq "-Sp downloads nothing" "" "$(ls "$CACHE")"

# Download only: into the first cache directory, nothing installed.
run V -Sw alpha --noconfirm
expect_eq "-Sw status" 0 "$RC"
expect_eq "-Sw last line" ":: download complete: $CACHE" "$(printf '%s\n' "$OUT" | tail -n1)"
expect_eq "-Sw files" "alpha-1.0-1-x86_64.pkg.tar.zst beta-2.0-1-x86_64.pkg.tar.zst" \
  "$(ls "$CACHE" | tr '\n' ' ' | sed 's/ $//')"
expect_run 0 "" V -Qq

# Install, then the same with --needed: skipped, and quiet says nothing.
run V -S alpha --noconfirm
expect_eq "-S status" 0 "$RC"
expect_eq "-S progress" "(1/2) installing beta
(2/2) installing alpha" "$(printf '%s\n' "$OUT" | grep '^(')"
expect_eq "-S result" "alpha 1.0-1
beta 2.0-1" "$(V -Q | LC_ALL=C sort)"
expect_run 0 "beta" V -Qqd
expect_run 0 "warning: alpha-1.0-1 is up to date -- skipping
:: there is nothing to do" V -S alpha --needed --noconfirm
expect_run 0 "warning: alpha-1.0-1 is up to date -- skipping" V -S alpha --needed --noconfirm -q
expect_run 0 "core/alpha 1.0-1 [installed]
    the alpha package
    (tools base)" V -Ss '^alpha'
expect_run 0 "alpha 1.0-1 [installed]
beta 2.0-1 [installed]
gamma 1.0-1
delta 3.0-1" V -Sl

# Up to date system: the refresh lines, then ":: nothing to do".
expect_run 0 "$refresh_out
:: nothing to do" V -Syu

# A new alpha: -Su upgrades the system and ignores its targets.
alpha2=$(pkg_quick "$P" alpha 1.1-1 "depend = beta" "group = tools")
repo_make "$T/srv/core" core "$alpha2"
run V -Syu gamma --noconfirm
expect_eq "-Su status" 0 "$RC"
expect_eq "-Su progress" "(1/1) upgrading alpha  [1.0-1 -> 1.1-1]" "$(printf '%s\n' "$OUT" | grep '^(')"
expect_eq "-Su result" "alpha 1.1-1
beta 2.0-1" "$(V -Q | LC_ALL=C sort)"
# -Sup prints only the targets' URLs, never the upgrades.
expect_run 0 "$URL/core/gamma-1.0-1-x86_64.pkg.tar.zst" V -Sup gamma

# Cleaning: -Sc keeps installed versions only; it removes old versions,
# damaged files, signatures and directories named like package files, and
# leaves other names alone. -Scy does not refresh.
cp "$alpha" "$CACHE/"
echo damaged >"$CACHE/junk-1-1-x86_64.pkg.tar.zst"
echo sig >"$CACHE/alpha-1.1-1-x86_64.pkg.tar.zst.sig"
echo sig >"$CACHE/foo.sig"
echo short >"$CACHE/.pkg.tar."
mkdir -p "$CACHE/dir-1-1-x86_64.pkg.tar.zst/sub" && echo x >"$CACHE/dir-1-1-x86_64.pkg.tar.zst/sub/f"
run V -Scy
expect_eq "-Sc status" 0 "$RC"
expect_eq "-Sc removals" "removing $CACHE/alpha-1.0-1-x86_64.pkg.tar.zst
removing $CACHE/alpha-1.1-1-x86_64.pkg.tar.zst.sig
removing $CACHE/dir-1-1-x86_64.pkg.tar.zst
removing $CACHE/junk-1-1-x86_64.pkg.tar.zst" "$(printf '%s\n' "$OUT" | LC_ALL=C sort)"
expect_eq "-Sc keeps" ".pkg.tar.
alpha-1.1-1-x86_64.pkg.tar.zst
beta-2.0-1-x86_64.pkg.tar.zst
foo.sig" "$(ls -A "$CACHE" | LC_ALL=C sort)"
expect_eq "-Sc no refresh" "" "$(printf '%s\n' "$OUT" | grep Synchron)"
run V -Scc
expect_eq "-Scc removals" "removing $CACHE/alpha-1.1-1-x86_64.pkg.tar.zst
removing $CACHE/beta-2.0-1-x86_64.pkg.tar.zst" "$(printf '%s\n' "$OUT" | LC_ALL=C sort)"
expect_eq "-Scc keeps" ".pkg.tar. foo.sig" "$(ls -A "$CACHE" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"

# A repository reached through file://, with a cache directory that does
# not exist yet: it is made.
vorka_env "$T/froot"
conf_repos "file://$T/srv" core
sed -i "/^\[options\]/a CacheDir = $T/newcache/pkg" "$VROOT/etc/vorka.conf"
expect_run 0 ":: Synchronizing package databases...
 file://$T/srv/core/core.db" V -Sy
run V -S gamma --noconfirm
expect_eq "file:// install" "0:gamma 1.0-1" "$RC:$(V -Q)"
expect_eq "cache made" "gamma-1.0-1-x86_64.pkg.tar.zst" "$(ls "$T/newcache/pkg")"

# Failures leave the installed system and its database as they were.
vorka_env "$T/root"
cp -a "$SYNCD" "$T/sync.good"
cp "$VROOT/etc/vorka.conf" "$T/good.conf"
# Unreachable mirror: warned, the databases on disk are kept and used.
conf_repos "http://127.0.0.1:1" core extra
sed -i "/^\[options\]/a CacheDir = $CACHE" "$VROOT/etc/vorka.conf"
before=$(tree_sum "$VROOT" | grep -v '/sync\|/vorka.conf ')
run V -Sy
expect_eq "unreachable refresh" "0" "$RC"
expect_eq "unreachable warnings" "warning: failed to fetch core.db
warning: failed to fetch extra.db" "$ERR"
run V -S gamma --noconfirm
expect_eq "unreachable download status" 1 "$RC"
expect_eq "unreachable download error" "error: failed to retrieve files" "$(printf '%s\n' "$ERR" | tail -n1)"
# Damaged database: the question modes read what they can, installing
# finds nothing.
head -c 100 "$T/sync.good/core.db" >"$SYNCD/core.db"
expect_run 0 "" V -Ss alpha
run V -S alpha --noconfirm
expect_eq "damaged db" "1:error: target not found: alpha" "$RC:$(printf '%s\n' "$ERR" | tail -n1)"
# Entries without NAME are skipped.
mkdir -p "$T/noname/x-1-1"
printf '%%VERSION%%\n1-1\n\n' >"$T/noname/x-1-1/desc"
(cd "$T/noname" && tar -cf - x-1-1/desc) | zstd -q -c >"$SYNCD/core.db"
expect_run 0 "delta 3.0-1" V -Sl
run V -S x --noconfirm
expect_eq "entry without name" "1:error: target not found: x" "$RC:$ERR"
rm -f "$SYNCD/core.db"
# A cache directory that cannot be made: a clear error, nothing installed.
cp "$T/sync.good/core.db" "$SYNCD/core.db"
sed -i "s|^CacheDir = .*|CacheDir = $T/blocker/cache|" "$VROOT/etc/vorka.conf"
sed -i "s|^Server = .*|Server = file://$T/srv/\$repo|" "$VROOT/etc/vorka.conf"
echo file >"$T/blocker"
for mode in -S -Sw; do
  run V $mode gamma --noconfirm
  expect_eq "$mode, cache not creatable" "1:error: failed to retrieve files" "$RC:$(printf '%s\n' "$ERR" | tail -n1)"
done
rm -f "$SYNCD/core.db"
expect_eq "system unchanged" "$before" "$(tree_sum "$VROOT" | grep -v '/sync\|/vorka.conf ')"

# The database lock: changing runs wait for nobody and fail, questions run.
cp "$T/sync.good/core.db" "$SYNCD/core.db"
cp "$T/good.conf" "$VROOT/etc/vorka.conf"
before=$(tree_sum "$VROOT")
lock_hold
for args in "-S gamma" "-Sy" "-Sc" "-Su"; do
  # shellcheck disable=SC2086
  run V $args --noconfirm
  expect_eq "locked: -$args" "1:error: database is locked by another vorka process" "$RC:$ERR"
done
expect_run 0 "gamma" V -Ssq gamma
expect_run 0 "$URL/core/gamma-1.0-1-x86_64.pkg.tar.zst" V -Sp gamma
lock_release
expect_eq "system unchanged after lock" "$before" "$(tree_sum "$VROOT")"

e2e_done
