#!/bin/bash
# vorka -R, -D and -T on an installation root filled with -U from real
# package files, with a repository database for -T.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/tests/vorka/ops_lib.sh"
export TZ=UTC

P=$T/pkgs
LDB=$T/root/var/lib/vorka/local
vorka_env "$T/root"
conf_repos "file://$T/srv" core
app=$(pkg_quick "$P" app 1.0-1 "depend = lib" "provides = bar=1.0" "provides = plain")
lib=$(pkg_quick "$P" lib 1.0-1 "depend = base")
base=$(pkg_quick "$P" base 1.0-1)
other=$(pkg_quick "$P" other 1.0-1 "depend = base")
V -U "$app" "$lib" "$base" "$other" --noconfirm >/dev/null || fail "setup install"
V -D --asdeps lib base >/dev/null || fail "setup reasons"

# -R: usage, unknown targets, removal with and without --recursive.
run V -R
expect_eq "-R without targets" "1:error: no targets specified" "$RC:$ERR"
before=$(tree_sum "$VROOT")
run V -R nosuch --noconfirm
expect_eq "-R unknown status" 1 "$RC"
expect_eq "-R unknown changes nothing" "$before" "$(tree_sum "$VROOT")"
run V -R lib --noconfirm
expect_eq "-R needed package refused" 1 "$RC"
expect_eq "-R refusal changes nothing" "$before" "$(tree_sum "$VROOT")"
run V -Rs app --noconfirm
expect_eq "-Rs status" 0 "$RC"
expect_eq "-Rs removes app and lib, keeps base for other" "(1/2) removing app
(2/2) removing lib" "$(printf '%s\n' "$OUT" | grep '^(')"
expect_eq "-Rs remaining" "base other" "$(V -Qq | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
expect_eq "-Rs files gone" "no" "$([ -e "$VROOT/usr/share/app/app.txt" ] && echo yes || echo no)"
run V -R other base --noconfirm
expect_eq "-R two" "0:" "$RC:$(V -Qq)"
expect_eq "-R leaves no package files" "" "$(find "$VROOT/usr" -type f 2>/dev/null)"

# -D: REASON rewritten in place, every other section kept byte for byte.
mkdir -p "$LDB/foo-1.0-1" "$LDB/bare-1-1" "$LDB/both-1-1"
printf '%%NAME%%\nfoo\n\n%%VERSION%%\n1.0-1\n\n%%REASON%%\n0\n\n%%SIZE%%\n123456\n\n%%DESC%%\nThe foo\n\n' \
  >"$LDB/foo-1.0-1/desc"
printf '%%NAME%%\nbare\n\n%%VERSION%%\n1-1\n\n%%SIZE%%\n7\n' >"$LDB/bare-1-1/desc"
printf '%%NAME%%\nboth\n\n%%VERSION%%\n1-1\n\n%%REASON%%\n0\n' >"$LDB/both-1-1/desc"
expect_run 0 "" V -D --asdeps foo
expect_eq "-D --asdeps desc" "%NAME%
foo
%VERSION%
1.0-1
%REASON%
1

%SIZE%
123456
%DESC%
The foo" "$(cat "$LDB/foo-1.0-1/desc")"
expect_eq "-Qi after -D" "Install Reason Installed as a dependency
Installed Size 120.6 KiB" "$(V -Qi foo | grep -E '^(Install Reason|Installed Size)')"
expect_eq "no temporary file left" "" "$(ls "$LDB" | grep tmp)"
expect_run 0 "" V -D --asexplicit bare
expect_eq "-D appends REASON" "%NAME%
bare
%VERSION%
1-1
%SIZE%
7
%REASON%
0" "$(cat "$LDB/bare-1-1/desc")"
expect_run 0 "" V -D --asdeps --asexplicit both
expect_eq "--asdeps wins" "1" "$(sed -n '/%REASON%/{n;p}' "$LDB/both-1-1/desc")"
V -D --asexplicit foo both >/dev/null
bare_before=$(cat "$LDB/bare-1-1/desc")
run V -D --asdeps foo missing bare
expect_eq "-D missing target" "1:warning: package 'missing' not found" "$RC:$ERR"
expect_eq "-D before the missing one changed" "1" "$(sed -n '/%REASON%/{n;p}' "$LDB/foo-1.0-1/desc")"
expect_eq "-D after the missing one untouched" "$bare_before" "$(cat "$LDB/bare-1-1/desc")"
run V -D somepkg
expect_eq "-D without a reason option" "1:error: database modify requires --asdeps or --asexplicit" "$RC:$ERR"

# -T: installed packages, --assume-installed, repository usage bits and
# the first acceptable repository package.
rm -rf "$LDB"/*
V -U "$app" "$lib" "$base" --noconfirm >/dev/null || fail "setup -T"
repo_make "$T/srv/core" core "$(pkg_quick "$T/r" app 2.1-1)" "$(pkg_quick "$T/r" prov 1-1 "provides = virt" "provides = ver=3")"
V -Sy >/dev/null
expect_run 0 "" V -T
expect_run 0 "" V -T app lib 'app>=2' bar 'bar=1.0' plain virt 'ver>2'
expect_run 127 "bar>1.0
virt>=1
nosuch
plain=1" V -T 'bar>1.0' 'virt>=1' app nosuch 'plain=1'
expect_run 0 "" V -T 'zed>=5' --assume-installed zed=5.1
expect_run 127 "zed>=6" V -T 'zed>=6' --assume-installed zed=5.1
sed -i '/^\[core\]/a Usage = Search' "$VROOT/etc/vorka.conf"
expect_run 127 "app>=2
virt" V -T 'app>=2' virt app

# Changing operations take the database lock; -T does not.
lock_hold
before=$(tree_sum "$VROOT")
for args in "-R app" "-D --asdeps app" "-U $base"; do
  # shellcheck disable=SC2086
  run V $args --noconfirm
  expect_eq "locked: $args" "1:error: database is locked by another vorka process" "$RC:$ERR"
done
expect_run 0 "" V -T app
expect_eq "nothing changed while locked" "$before" "$(tree_sum "$VROOT")"
lock_release

e2e_done
