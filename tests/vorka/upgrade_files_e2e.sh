#!/bin/bash
# vorka -U: package files checked before anything changes, dependencies
# between the files of one command met whatever their order, signature
# levels, and a shell glob over a few hundred interdependent files.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/tests/vorka/ops_lib.sh"

P=$T/pkgs
installs() { printf '%s\n' "$OUT" | sed -n 's/^([0-9]*\/[0-9]*) installing //p' | tr '\n' ' ' | sed 's/ $//'; }

vorka_env "$T/root"
conf_repos "file://$T/srv" core
before=$(tree_sum "$VROOT")

run V -U
expect_eq "no targets" "1:error: no targets specified" "$RC:$ERR"

# A depends on B, no repository offers B: either order works, B goes first.
a=$(pkg_quick "$P" a 1-1 "depend = b>=1")
b=$(pkg_quick "$P" b 1-1)
for order in "$a $b" "$b $a"; do
  rm -rf "$T/root" && vorka_env "$T/root" && conf_repos "file://$T/srv" core
  # shellcheck disable=SC2086
  run V -U $order --noconfirm
  expect_eq "-U $order status" 0 "$RC"
  expect_eq "-U $order install order" "b a" "$(installs)"
  expect_eq "-U $order: named files are explicit" "a b" "$(V -Qqe | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
done

# Each bad file stops the run before anything changes, wherever it stands.
rm -rf "$T/root" && vorka_env "$T/root" && conf_repos "file://$T/srv" core
before=$(tree_sum "$VROOT")
echo "not a package" >"$T/bad.pkg.tar.zst"
mkdir -p "$T/adir.pkg.tar.zst"
for bad in "$T/bad.pkg.tar.zst" "$T/missing.pkg.tar.zst" "$T/adir.pkg.tar.zst"; do
  for order in "$a $bad" "$bad $a"; do
    # shellcheck disable=SC2086
    run V -U $order --noconfirm
    expect_eq "-U $order" "1::error: '$bad': cannot read package" "$RC:$OUT:$ERR"
  done
done
# Two versions of one package in one command cannot both be installed.
a2=$(pkg_quick "$P" a 2-1 "depend = b")
run V -U "$a" "$b" "$a2" --noconfirm
expect_eq "two versions" "1::error: a is given twice: versions 1-1 and 2-1" "$RC:$OUT:$ERR"
expect_eq "nothing changed by bad files" "$before" "$(tree_sum "$VROOT")"
# The same file twice (a glob and a name) counts once.
run V -U "$b" "$a" "$b" --noconfirm
expect_eq "same file twice" "0:b a" "$RC:$(installs)"
V -R a b --noconfirm >/dev/null

# A dependency cycle among the files, and a dependency reached through a
# repository package: the file of the command is taken, not the
# repository's newer version.
c=$(pkg_quick "$P" c 1-1 "depend = d")
d=$(pkg_quick "$P" d 1-1 "depend = c")
x=$(pkg_quick "$P" x 1-1 "depend = y")
z=$(pkg_quick "$P" z 1-1)
repo_make "$T/srv/core" core "$(pkg_quick "$T/repo" y 1-1 "depend = z")" "$(pkg_quick "$T/repo" z 9-1)"
V -Sy >/dev/null
run V -U "$c" "$x" "$d" "$z" --noconfirm
expect_eq "cycle and repository path status" 0 "$RC"
expect_eq "versions" "c 1-1
d 1-1
x 1-1
y 1-1
z 1-1" "$(V -Q | LC_ALL=C sort)"
expect_eq "z before y before x" "z y x" "$(installs | tr ' ' '\n' | grep '^[xyz]$' | tr '\n' ' ' | sed 's/ $//')"
expect_run 0 "y" V -Qqd

# --needed with the installed version: nothing to do.
expect_run 0 "warning: c-1-1 is up to date -- skipping
:: there is nothing to do" V -U "$c" --needed --noconfirm

# Signature levels: Never is silent, Optional warns, Required refuses; a
# signature that does not verify is refused at any level but Never.
u=$(pkg_quick "$P" u 1-1)
s=$(pkg_quick "$P" s 1-1 "pgpsig = aGVsbG8gd29ybGQ=")
siglevel() {
  sed -i '/^LocalFileSigLevel/d' "$VROOT/etc/vorka.conf"
  [ -n "$1" ] && sed -i "/^\[options\]/a LocalFileSigLevel = $1" "$VROOT/etc/vorka.conf"
}
rm -rf "$T/root" && vorka_env "$T/root" && conf_repos "file://$T/srv" core
before=$(tree_sum "$VROOT")
siglevel Required
run V -U "$u" --noconfirm
expect_eq "Required, unsigned" "1:error: u: package is unsigned (LocalFileSigLevel requires signature)" "$RC:$ERR"
run V -U "$s" --noconfirm
expect_eq "Required, bad signature" "1:error: s: signature verification failed" "$RC:$(printf '%s\n' "$ERR" | tail -n1)"
siglevel ""
run V -U "$s" "$u" --noconfirm
expect_eq "Optional, bad signature" "1:error: s: signature verification failed" "$RC:$(printf '%s\n' "$ERR" | tail -n1)"
expect_eq "refused files change nothing" "$(printf '%s\n' "$before" | grep -v '^./etc/vorka.conf')" "$(tree_sum "$VROOT" | grep -v '^./etc/vorka.conf')"
run V -U "$u" --noconfirm
expect_eq "Optional, unsigned" "0:warning: u: no signature, skipping check" "$RC:$ERR"
siglevel Never
run V -U "$s" --noconfirm
expect_eq "Never" "0:" "$RC:$ERR"

# A shell glob over a directory of 300 files, each depending on the next
# one in name order (and some on a later one too): all installed, every
# package after its dependencies.
G=$T/glob
mkdir -p "$G"
n=300
python3 "$SRC_DIR/tests/vorka/gen_chain.py" "$G" "$n" || fail "generating the packages"
# A few of them compressed, as real packages are.
zstd -q --rm "$G"/g0[0-4]0-*.pkg.tar
gzip "$G"/g1[0-4]1-*.pkg.tar
rm -rf "$T/root" && vorka_env "$T/root" && conf_repos "file://$T/srv" core
run V -U "$G"/*.pkg.tar* --noconfirm
expect_eq "glob status" 0 "$RC"
expect_eq "glob installed" "$n" "$(V -Qq | grep -c '^g')"
expect_eq "glob order" "$(seq 0 $((n - 1)) | sort -rn | xargs printf 'g%03d ' | sed 's/ $//')" "$(installs)"

e2e_done
