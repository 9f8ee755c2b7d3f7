#!/bin/bash
# vorka -Q against a local database written by hand in the on-disk layout,
# with real files under the root for -Qk/-Qkk.
. "$SRC_DIR/tests/lib/e2e.sh"
export TZ=UTC

vorka_env "$T/root"
LDB=$VROOT/var/lib/vorka/local

# entry DIR "SECTION value"...: writes DIR/desc from section/value pairs.
entry() {
  local dir=$LDB/$1 kv
  shift
  mkdir -p "$dir"
  : >"$dir/desc"
  for kv in "$@"; do printf '%%%s%%\n%s\n\n' "${kv%% *}" "${kv#* }" >>"$dir/desc"; done
}
# list DIR FILE lines...: one companion list file.
list() {
  local dir=$LDB/$1 f=$2
  shift 2
  printf '%s\n' "$@" >"$dir/$f"
}

entry alpha-1.0-1 "NAME alpha" "VERSION 1.0-1" "DESC Alpha tool" "URL https://alpha.example.org" \
  "ARCH x86_64" "PACKAGER Pat <pat@example.org>" "BUILDDATE 1700000000" "INSTALLDATE 1700003600" \
  "SIZE 1536" "REASON 0"
list alpha-1.0-1 depends "libp>=1.0" libfoo
list alpha-1.0-1 optdepends "optpkg: extra formats"
list alpha-1.0-1 groups base tools
list alpha-1.0-1 license GPL MIT
list alpha-1.0-1 files %FILES% usr/ usr/bin/ usr/bin/alpha etc/ etc/alpha.conf etc/alpha.d/notes
echo 'post_install() { :; }' >"$LDB/alpha-1.0-1/install"
entry libp-2.0-1 "NAME libp" "VERSION 2.0-1" "DESC P library" "BUILDDATE 1" "SIZE 10" "REASON 1"
list libp-2.0-1 files %FILES% usr/lib/libp.so
entry libq-1-1 "NAME libq" "VERSION 1-1" "BUILDDATE 1" "SIZE 10" "REASON 1"
list libq-1-1 provides libfoo
entry libr-1-1 "NAME libr" "VERSION 1-1" "BUILDDATE 1" "SIZE 10" "REASON 1"
list libr-1-1 provides libfoo=1.0
entry optpkg-3-1 "NAME optpkg" "VERSION 3-1" "DESC Optional helper" "BUILDDATE 1" "SIZE 0" "REASON 1"
entry bare-0.1-1 "NAME bare" "VERSION 0.1-1" "SIZE 0"
# Not loaded: a hidden directory and an entry without a version.
entry .hidden-1-1 "NAME hidden" "VERSION 1-1"
entry broken-1-1 "NAME broken"

# Real files under the root with real digests in the MTREE; the digest of
# usr/bin/alpha is recorded in capitals (compared ignoring case).
mkdir -p "$VROOT/usr/bin" "$VROOT/etc/alpha.d"
echo "alpha binary" >"$VROOT/usr/bin/alpha"
echo "setting=1" >"$VROOT/etc/alpha.conf"
echo "notes" >"$VROOT/etc/alpha.d/notes"
{
  echo "#mtree"
  echo "./usr/bin/alpha time=1.0 mode=755 sha256digest=$(sha256sum "$VROOT/usr/bin/alpha" | cut -d' ' -f1 | tr a-f A-F)"
  echo "  ./etc/alpha.conf mode=644 sha256digest=$(sha256sum "$VROOT/etc/alpha.conf" | cut -d' ' -f1)"
  echo "./etc/alpha.d/notes mode=644"
} >"$LDB/alpha-1.0-1/mtree"

# Installed names in local-database (directory listing) order.
order=$(ls -U "$LDB" | grep -v '^\.' | grep -v '^broken' | sed 's/-[^-]*-[^-]*$//')
sorted() { printf '%s\n' "$1" | LC_ALL=C sort; }

# Listing, quiet listing, order.
expect_run 0 "$order" V -Qq
run V -Q
expect_eq "-Q lines" "alpha 1.0-1
bare 0.1-1
libp 2.0-1
libq 1-1
libr 1-1
optpkg 3-1" "$(sorted "$OUT")"
expect_eq "-Q order" "$order" "$(printf '%s\n' "$OUT" | cut -d' ' -f1)"

# Targets: some found is success without a word; none found names each.
expect_run 0 "alpha 1.0-1" V -Q alpha nosuch
expect_run 1 "" V -Q x y
expect_eq "not found messages" "error: package 'x' was not found
error: package 'y' was not found" "$ERR"

# Filters.
check_filter() {
  local want=$1
  shift
  run V "$@"
  expect_eq "status of $*" "0" "$RC"
  expect_eq "output of $*" "$want" "$(sorted "$OUT")"
}
check_filter "alpha
bare" -Qqe
check_filter "libp
libq
libr
optpkg" -Qqd
check_filter "" -Qqed
check_filter "libr
optpkg" -Qqt
check_filter "libr
optpkg" -Qqdt
check_filter "$(sorted "$order")" -Qqm
check_filter "" -Qqn
check_filter "" -Qqmn
expect_run 1 "" V -Qe libp
expect_eq "-Qe of a dependency" "error: package 'libp' was not found" "$ERR"

# Search.
run V -Qs
expect_eq "-Qs lists all" "6" "$(printf '%s\n' "$OUT" | grep -c '^local/')"
expect_run 0 "local/alpha 1.0-1
    Alpha tool" V -Qs 'ALPHA|tOOl' nosuch
expect_run 0 "local/optpkg 3-1
    Optional helper" V -Qs helper
expect_run 0 "" V -Qs zzz
expect_eq "-Qs never reports not found" "" "$ERR"
run V -Qsq '['
expect_eq "invalid expression matches all" "$(sorted "$order")" "$(sorted "$OUT")"
expect_run 0 "local/bare 0.1-1
    " V -Qs '^bare$'

# Information blocks (dates in UTC).
alpha_info="Repository     local
Name           alpha
Version        1.0-1
Description    Alpha tool
Architecture   x86_64
URL            https://alpha.example.org
Licenses       GPL  MIT
Groups         base  tools
Provides       None
Depends On     libp>=1.0  libfoo
Optional Deps  optpkg: extra formats
Conflicts With None
Replaces       None
Packager       Pat <pat@example.org>
Build Date     Tue 14 Nov 2023 10:13:20 PM UTC
Install Date   Tue 14 Nov 2023 11:13:20 PM UTC
Install Reason Explicitly installed
Installed Size 1.5 KiB
Install Script Yes
Validated By   None"
bare_info="Repository     local
Name           bare
Version        0.1-1
Description    None
Architecture   None
URL            None
Licenses       None
Groups         None
Provides       None
Depends On     None
Optional Deps  None
Conflicts With None
Replaces       None
Packager       Unknown Packager
Build Date     Unknown
Install Reason Explicitly installed
Installed Size 0 B
Install Script No
Validated By   None"
expect_run 0 "$alpha_info" V -Qi alpha
run V -Qi alpha
[ "$(tail -c2 "$T/.out" | od -An -c | tr -d ' ')" = '\n\n' ] || fail "-Qi block ends with an empty line"
expect_run 0 "$bare_info" V -Qiq bare
run V -Qi libq
case "$OUT" in *"Install Reason Installed as a dependency"*"Provides"*) fail "line order" ;;
  *"Provides       libfoo"*"Install Reason Installed as a dependency"*) ;; *) fail "-Qi libq: $OUT" ;; esac
run V -Qi
expect_eq "-Qi blocks for all" "6" "$(printf '%s\n' "$OUT" | grep -c '^Repository     local$')"

# File lists.
expect_run 0 "alpha /usr/
alpha /usr/bin/
alpha /usr/bin/alpha
alpha /etc/
alpha /etc/alpha.conf
alpha /etc/alpha.d/notes" V -Ql alpha
expect_run 0 "libp /usr/lib/libp.so" V -Qlq libp

# Owners, with and without the root prefix; directories are never owned;
# the first unowned target ends the run.
expect_run 0 "/usr/bin/alpha is owned by alpha 1.0-1
usr/bin/alpha is owned by alpha 1.0-1
$VROOT/etc/alpha.conf is owned by alpha 1.0-1
//usr/lib/libp.so is owned by libp 2.0-1" \
  V -Qo /usr/bin/alpha usr/bin/alpha "$VROOT/etc/alpha.conf" //usr/lib/libp.so
expect_run 1 "" V -Qo /usr/bin/
expect_eq "directory unowned" "error: no package owns /usr/bin/" "$ERR"
expect_run 1 "" V -Qoi /nope /usr/bin/alpha
expect_eq "first unowned stops" "error: no package owns /nope" "$ERR"
mkdir -p "${VROOT}x/usr/bin"
expect_run 1 "" V -Qo "${VROOT}x/usr/bin/alpha"

# Groups.
expect_run 0 "base alpha
tools alpha" V -Qg
expect_run 0 "tools alpha" V -Qg tools nosuch
expect_run 0 "" V -Qg nosuch

# File checks: targets ignored, every package checked.
expect_run 1 "libp: usr/lib/libp.so is missing" V -Qk alpha
echo "setting=2" >"$VROOT/etc/alpha.conf"
echo "changed, no digest" >"$VROOT/etc/alpha.d/notes"
run V -Qkk
expect_eq "-Qkk" "1|alpha: etc/alpha.conf was modified
libp: usr/lib/libp.so is missing" "$RC|$(sorted "$OUT")"
mkdir -p "$VROOT/usr/lib"
ln -s nowhere "$VROOT/usr/lib/libp.so"
expect_run 0 "" V -Qk
expect_run 1 "alpha: etc/alpha.conf was modified" V -Qkk

# Package files.
good=$(pkg_quick "$T/pkgs" gamma 4.0-1 "license = BSD")
echo junk >"$T/junk.pkg"
run V -Qp "$good"
expect_eq "-Qp status" "0" "$RC"
case "$OUT" in "Repository     local
Name           gamma
Version        4.0-1
Description    the gamma package"*"Licenses       BSD"*"Install Date"*) fail "-Qp shows no install date" ;;
  "Repository     local
Name           gamma"*"Build Date     Tue 14 Nov 2023 10:13:20 PM UTC"*) ;;
  *) fail "-Qp block: $OUT" ;; esac
expect_run 1 "" V -Qp "$T/junk.pkg" "$good"
expect_eq "-Qp unreadable" "error: cannot read $T/junk.pkg" "$ERR"
run V -Q --file -i "$good"
expect_eq "--file is -p" "0" "$RC"

# With a sync database written by ferlin: -Qn lists what a repository
# offers, -Qm the rest.
printf '[options]\nArchitecture = x86_64\n[core]\nServer = http://127.0.0.1:9/$repo\n' >"$VROOT/etc/vorka.conf"
mkdir -p "$VROOT/var/lib/vorka/sync"
alpha_pkg=$(pkg_quick "$T/pkgs" alpha 1.1-1)
libq_pkg=$(pkg_quick "$T/pkgs" libq 1-1)
"$FERLIN" -q "$VROOT/var/lib/vorka/sync/core.db" "$alpha_pkg" "$libq_pkg" || fail "ferlin"
check_filter "alpha
libq" -Qqn
check_filter "bare
libp
libr
optpkg" -Qqm
check_filter "libr
optpkg" -Qqmt

e2e_done
