#!/bin/bash
# Transactions through the vorka program: confinement to the root, damaged
# archives, and a run killed in the middle of extracting.
. "$SRC_DIR/tests/lib/e2e.sh"

vorka_env "$T/root"
HOST="$T/host"
mkdir -p "$HOST" "$T/pkgs"
echo "host data" >"$HOST/victim"

# A package whose link to "/" is followed by a member under it: the member
# lands inside the root, the host directory is untouched.
S="$T/stage-evil"
mkdir -p "$S"
ln -s / "$S/escape"
printf 'owned\n' >"$S/victim"
printf 'pkgname = evil\npkgver = 1\n' >"$S/.PKGINFO"
(cd "$S" && tar --format=gnu -cf "$T/evil.tar" .PKGINFO escape &&
  tar --format=gnu -rf "$T/evil.tar" --transform "s,^victim,escape${HOST}/victim," victim)
zstd -q --rm "$T/evil.tar" -o "$T/pkgs/evil-1.pkg.tar.zst"
run V -U --noconfirm "$T/pkgs/evil-1.pkg.tar.zst"
expect_eq "evil package installs" 0 "$RC"
expect_eq "host file untouched" "host data" "$(cat "$HOST/victim")"
expect_eq "member written inside the root" "owned" "$(cat "$T/root$HOST/victim")"
run V -R --noconfirm evil
expect_eq "evil package removed" 0 "$RC"
expect_eq "host file still there" "host data" "$(cat "$HOST/victim")"

# A truncated package stops the transaction before anything changes.
good=$(pkg_quick "$T/pkgs" good 1)
big="$T/stage-big"
mkdir -p "$big/usr/share/big"
for i in $(seq 1 40); do head -c 65536 /dev/urandom >"$big/usr/share/big/f$i"; done
pkg_build "$big" "$T/pkgs/big-1.pkg.tar.gz" "pkgname = big" "pkgver = 1"
cp "$T/pkgs/big-1.pkg.tar.gz" "$T/big-whole.gz"
truncate -s 1000000 "$T/pkgs/big-1.pkg.tar.gz"
run V -U --noconfirm "$good" "$T/pkgs/big-1.pkg.tar.gz"
expect_eq "damaged package fails" 1 "$RC"
case "$ERR" in *"error: big: package archive is damaged"*) ;; *) fail "damaged message: $ERR" ;; esac
[ -e "$T/root/usr/share/good/good.txt" ] && fail "nothing may change before a damaged package"

# SIGKILL in the middle of extracting a large package: what was committed
# before stays, the database still loads, the next run works.
huge="$T/stage-huge"
mkdir -p "$huge/usr/share/huge"
for i in $(seq 1 600); do head -c 262144 /dev/urandom >"$huge/usr/share/huge/f$i"; done
pkg_build "$huge" "$T/pkgs/huge-1.pkg.tar.zst" "pkgname = huge" "pkgver = 1"
"$VORKA" --root "$VROOT" --config "$VROOT/etc/vorka.conf" -U --noconfirm "$good" \
  "$T/pkgs/huge-1.pkg.tar.zst" >"$T/kill.out" 2>&1 &
pid=$!
# Kill as soon as the first file of the large package is on disk.
while kill -0 "$pid" 2>/dev/null && [ ! -e "$T/root/usr/share/huge/f1" ]; do :; done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$(ls "$T/root/usr/share/huge" | wc -l)" -lt 600 ] || fail "the run was not killed mid-extraction"
run V -Q
expect_eq "database loads after a kill" 0 "$RC"
expect_eq "committed package stays" "good 1" "$OUT"
expect_eq "committed files stay" "good 1" "$(cat "$T/root/usr/share/good/good.txt")"
run V -U --noconfirm --overwrite 'usr/share/huge/*' "$T/pkgs/huge-1.pkg.tar.zst"
expect_eq "next run installs" 0 "$RC"; [ "$RC" = 0 ] || echo "$ERR" >&2
expect_eq "every file there" 600 "$(ls "$T/root/usr/share/huge" | wc -l)"

e2e_done
