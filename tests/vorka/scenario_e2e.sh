#!/bin/bash
# A whole life cycle against a repository of about 30 packages: install groups with dependencies and providers, refuse a conflict,
# upgrade (a replaced package, a dropped file, an edited backup file), and
# remove part of it with --recursive, checking with -Qk and -Qkk each time.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/tests/vorka/ops_lib.sh"

P=$T/pkgs
mkdir -p "$P"
# mkp NAME VERSION "PATH..." [.PKGINFO lines...]: a package whose files
# hold "NAME VERSION PATH"; prints its path.
mkp() {
  local name=$1 ver=$2 paths=$3 f st="$T/.st-$1-$2"
  shift 3
  mkdir -p "$st"
  for f in $paths; do mkdir -p "$st/$(dirname "$f")" && echo "$name $ver $f" >"$st/$f"; done
  pkg_build "$st" "$P/$name-$ver-x86_64.pkg.tar.zst" "pkgname = $name" "pkgver = $ver" \
    "pkgdesc = $name package" "arch = x86_64" "isize = 100" "$@" || fail "building $name"
  rm -rf "$st"
  echo "$P/$name-$ver-x86_64.pkg.tar.zst"
}

first=()
for i in 01 02 03 04 05 06 07 08 09 10; do
  deps=()
  [ "$i" != 01 ] && deps=("depend = base01")
  first+=("$(mkp "base$i" 1.0-1 "usr/lib/base$i.so" "group = base" "${deps[@]}")")
done
first+=("$(mkp zlib 1.3-1 "usr/lib/libz.so" "provides = libz=1.3")")
first+=("$(mkp app1 1.0-1 "usr/bin/app1 usr/share/app1/old.txt usr/share/app1/data.txt" "depend = libz>=1.2" "depend = base02")")
first+=("$(mkp app2 1.0-1 "usr/bin/app2" "depend = app1" "depend = libz")")
first+=("$(mkp gawk 5.0-1 "usr/bin/gawk" "provides = awk" "group = tools")")
first+=("$(mkp mawk 1.3-1 "usr/bin/mawk" "provides = awk")")
for i in 1 2 3 4 5 6; do
  first+=("$(mkp "tool$i" 1.0-1 "usr/bin/tool$i" "group = tools" "depend = awk" "depend = base0$i")")
done
first+=("$(mkp vi 1.0-1 "usr/bin/vi")")
first+=("$(mkp vim 9.0-1 "usr/bin/vim usr/bin/vimdiff" "conflict = vi")")
first+=("$(mkp oldtool 1.0-1 "usr/bin/oldtool")")
first+=("$(mkp cfgpkg 1.0-1 "etc/cfg.conf usr/bin/cfg" "backup = etc/cfg.conf")")
first+=("$(mkp docs 1.0-1 "usr/share/doc/docs.txt" "optdepend = app2: examples")")
repo_make "$T/srv/core" core "${first[@]}"
vorka_env "$T/root"
conf_repos "file://$T/srv" core
sed -i '/^\[options\]/a ParallelDownloads = 4' "$VROOT/etc/vorka.conf"
R=$VROOT

# check_clean WHEN: -Qk and -Qkk find nothing wrong.
check_clean() {
  expect_run 0 "" V -Qk
  expect_run 0 "" V -Qkk
}
names() { V -Qq | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'; }

# Install two groups, an application with a versioned provider, and more.
expect_eq "repository size" 26 "$(V -Sy >/dev/null; V -Slq | wc -l)"
run V -S base tools app2 cfgpkg oldtool vi docs --noconfirm
expect_eq "install status" 0 "$RC"
expect_eq "installed" "app1 app2 base01 base02 base03 base04 base05 base06 base07 base08 base09 base10 cfgpkg docs gawk oldtool tool1 tool2 tool3 tool4 tool5 tool6 vi zlib" "$(names)"
expect_eq "installed as dependencies" "app1 zlib" "$(V -Qqd | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
expect_eq "awk from the group member, not the other provider" "no" "$(V -Qq mawk >/dev/null 2>&1 && echo yes || echo no)"
# Every package after what it depends on.
order=$(printf '%s\n' "$OUT" | sed -n 's/^([0-9]*\/[0-9]*) installing //p')
pos() { printf '%s\n' "$order" | grep -nx "$1" | cut -d: -f1; }
for pair in base01:base02 zlib:app1 app1:app2 base02:app1 gawk:tool1; do
  [ "$(pos "${pair%%:*}")" -lt "$(pos "${pair#*:}")" ] || fail "install order: ${pair%%:*} before ${pair#*:}"
done
check_clean

# A conflict the user does not accept changes nothing.
before=$(tree_sum "$R")
run V -S vim --noconfirm
expect_eq "conflict declined by default" "1::" "$RC:$OUT:$ERR"
expect_eq "conflict changes nothing" "$before" "$(tree_sum "$R")"

# The user edits the configuration file; -Qkk notices.
echo "user setting" >>"$R/etc/cfg.conf"
expect_run 1 "cfgpkg: etc/cfg.conf was modified" V -Qkk

# New versions, added with ferlin: app1 drops a file, cfgpkg changes its
# configuration file, newtool replaces oldtool, zlib moves on.
second=()
second+=("$(mkp app1 2.0-1 "usr/bin/app1 usr/share/app1/data.txt" "depend = libz>=1.2" "depend = base02")")
second+=("$(mkp cfgpkg 2.0-1 "etc/cfg.conf usr/bin/cfg usr/bin/cfg2" "backup = etc/cfg.conf")")
second+=("$(mkp newtool 2.0-1 "usr/bin/newtool" "replaces = oldtool" "provides = oldtool")")
second+=("$(mkp zlib 1.4-1 "usr/lib/libz.so" "provides = libz=1.4")")
repo_make "$T/srv/core" core "${second[@]}"
run V -Syu --noconfirm
expect_eq "upgrade status" 0 "$RC"
expect_eq "upgrade progress" "(1/3) upgrading zlib  [1.3-1 -> 1.4-1]
(2/3) upgrading app1  [1.0-1 -> 2.0-1]
(3/3) upgrading cfgpkg  [1.0-1 -> 2.0-1]" "$(printf '%s\n' "$OUT" | grep '^(')"
# A package that replaces an installed one comes in when asked for.
run V -S newtool --noconfirm
expect_eq "replacement" "0:(1/2) removing oldtool
(2/2) installing newtool" "$RC:$(printf '%s\n' "$OUT" | grep '^(')"
expect_eq "upgraded" "app1 2.0-1
cfgpkg 2.0-1
newtool 2.0-1
zlib 1.4-1" "$(V -Q app1 cfgpkg newtool zlib | LC_ALL=C sort)"
expect_eq "replaced package gone" "no:no" \
  "$(V -Qq oldtool >/dev/null 2>&1 && echo yes || echo no):$([ -e "$R/usr/bin/oldtool" ] && echo yes || echo no)"
expect_eq "dropped file removed" "no:yes" \
  "$([ -e "$R/usr/share/app1/old.txt" ] && echo yes || echo no):$([ -e "$R/usr/share/app1/data.txt" ] && echo yes || echo no)"
expect_eq "edited backup file kept" "cfgpkg 1.0-1 etc/cfg.conf
user setting" "$(cat "$R/etc/cfg.conf")"
expect_eq "new configuration beside it" "cfgpkg 2.0-1 etc/cfg.conf" "$(cat "$R/etc/cfg.conf.vorkanew" 2>/dev/null)"
expect_run 0 "" V -Qk
expect_run 1 "cfgpkg: etc/cfg.conf was modified" V -Qkk
expect_run 0 ":: Synchronizing package databases...
 file://$T/srv/core/core.db
:: nothing to do" V -Syu

# The user takes the new configuration; everything checks out again.
mv "$R/etc/cfg.conf.vorkanew" "$R/etc/cfg.conf"
check_clean

# Accepting the conflict removes vi for vim.
printf 'y\ny\n' | V -S vim >"$T/vim.out" 2>&1
expect_eq "conflict accepted" "(1/2) removing vi
(2/2) installing vim" "$(grep -o '([0-9]*/[0-9]*) [a-z]* [a-z]*' "$T/vim.out")"
expect_eq "vi gone, vim there" "no:yes" \
  "$([ -e "$R/usr/bin/vi" ] && echo yes || echo no):$([ -e "$R/usr/bin/vim" ] && echo yes || echo no)"

# Remove app2 with what only it needed; base02 stays, other packages need it.
run V -Rs app2 --noconfirm
expect_eq "-Rs status" 0 "$RC"
expect_eq "-Rs removed" "app1 app2 zlib" \
  "$(printf '%s\n' "$OUT" | sed -n 's/^([0-9]*\/[0-9]*) removing //p' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
expect_eq "-Rs files gone" "" "$(ls "$R/usr/bin/app1" "$R/usr/bin/app2" "$R/usr/lib/libz.so" "$R/usr/share/app1" 2>/dev/null)"
expect_eq "remaining" "base01 base02 base03 base04 base05 base06 base07 base08 base09 base10 cfgpkg docs gawk newtool tool1 tool2 tool3 tool4 tool5 tool6 vim" "$(names)"
check_clean

# Break an installed file: -Qk reports a missing one, -Qkk a changed one.
rm "$R/usr/bin/tool3"
echo changed >"$R/usr/lib/base05.so"
expect_run 1 "tool3: usr/bin/tool3 is missing" V -Qk
run V -Qkk
expect_eq "-Qkk both" "1:base05: usr/lib/base05.so was modified
tool3: usr/bin/tool3 is missing" "$RC:$(printf '%s\n' "$OUT" | LC_ALL=C sort)"

e2e_done
