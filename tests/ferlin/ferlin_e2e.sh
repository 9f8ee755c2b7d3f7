#!/bin/bash
# ferlin as a user runs it: create, add, replace, other architecture,
# removal, compression by suffix, quiet mode, usage and bad input.
. "$SRC_DIR/tests/lib/e2e.sh"

P=$T/pkgs
foo1=$(pkg_quick "$P" foo 1.0-1 "depend = bar" "license = MIT")
foo2=$(pkg_quick "$P" foo 1.1-1 "depend = bar")
bar=$(pkg_quick "$P" bar 2.0-1)
mkdir -p "$T/arm"
fooarm=$(pkg_quick "$T/arm" foo 1.1-1 "arch = aarch64")

# The member names of a database, in order (through GNU tar).
members() {
  case "$1" in
    *.zst | *.db) zstd -dc "$1" | tar -tf - ;;
    *.gz) gzip -dc "$1" | tar -tf - ;;
    *) tar -tf "$1" ;;
  esac
}
# One desc member's text.
desc_of() { zstd -dc "$1" | tar -xOf - "$2"; }
magic() { head -c4 "$1" | od -An -tx1 | tr -d ' \n'; }

# Create, then add: progress lines and the entry count.
DB=$T/repo/core.db
mkdir -p "$T/repo"
expect_run 0 "ferlin: foo-1.0-1-x86_64.pkg.tar.zst
ferlin: bar-2.0-1-x86_64.pkg.tar.zst
ferlin: $DB: 2 entries" "$FERLIN" "$DB" "$foo1" "$bar"
expect_eq "members after create" "foo-1.0-1/desc
bar-2.0-1/desc" "$(members "$DB")"
expect_eq "zstd magic for .db" "28b52ffd" "$(magic "$DB")"

# The entry text: fields in order, digest and size of the package file.
sum=$(sha256sum "$foo1" | cut -d' ' -f1)
size=$(stat -c %s "$foo1")
expect_eq "entry text" "%FILENAME%
foo-1.0-1-x86_64.pkg.tar.zst

%NAME%
foo

%VERSION%
1.0-1

%DESC%
the foo package

%ARCH%
x86_64

%BUILDDATE%
1700000000

%PACKAGER%
Test <t@example.org>

%SIZE%
0

%CSIZE%
$size

%SHA256SUM%
$sum

%LICENSE%
MIT

%DEPENDS%
bar" "$(desc_of "$DB" foo-1.0-1/desc)"

# A newer build replaces in place; another architecture is appended.
expect_run 0 "" "$FERLIN" -q "$DB" "$foo2"
expect_eq "replaced in place" "foo-1.1-1/desc
bar-2.0-1/desc" "$(members "$DB")"
expect_run 0 "ferlin: foo-1.1-1-x86_64.pkg.tar.zst
ferlin: $DB: 3 entries" "$FERLIN" --nocolor "$DB" "$fooarm"
expect_eq "other arch appended" "foo-1.1-1/desc
bar-2.0-1/desc
foo-1.1-1/desc" "$(members "$DB")"

# GNU tar and bsdtar verify every header checksum while listing.
zstd -dc "$DB" >"$T/plain.tar"
run tar -tvf "$T/plain.tar"
expect_eq "GNU tar accepts" "0" "$RC"
run bsdtar -tvf "$T/plain.tar"
expect_eq "bsdtar accepts" "0:" "$RC:$ERR"

# Removal by name drops every architecture; a package file before -d is
# ignored.
expect_run 0 "ferlin: $DB: 2 removed" "$FERLIN" "$DB" "$bar" -d foo
expect_eq "after removal" "bar-2.0-1/desc" "$(members "$DB")"
expect_run 0 "ferlin: $DB: 0 removed" "$FERLIN" -d "$DB" nosuch

# Compression chosen by suffix, checked by magic bytes.
for case in "x.tar.zst 28b52ffd" "x.tar.gz 1f8b" "x.dbz 28b52ffd" "x.tar 666f6f2d" "plain 666f6f2d"; do
  set -- $case
  run "$FERLIN" -q "$T/repo/$1" "$foo1"
  expect_eq "status for $1" "0" "$RC"
  m=$(magic "$T/repo/$1")
  expect_eq "magic of $1" "$2" "${m:0:${#2}}"
done
(cd "$T/repo" && "$FERLIN" -q .db "$foo1")
expect_eq "a bare .db is stored plain" "666f6f2d" "$(magic "$T/repo/.db")"

# Usage errors.
for args in "" "$DB" "-q $DB" "-d"; do
  # shellcheck disable=SC2086
  run "$FERLIN" $args
  expect_eq "usage status for '$args'" "2" "$RC"
  expect_eq "usage text for '$args'" "usage: ferlin [-d] [-q] <db.tar.zst|db.tar.gz|db.tar> <target>..." "$ERR"
done

# A file that is not a package: status 1, old database and directory
# untouched (no temporary files left beside it).
cp "$DB" "$T/before"
ls "$T/repo" >"$T/ls.before"
echo "not a package" >"$T/junk.pkg.tar.zst"
run "$FERLIN" "$DB" "$foo2" "$T/junk.pkg.tar.zst"
expect_eq "not a package" "1|warning: ferlin: $T/junk.pkg.tar.zst: not a package" "$RC|$ERR"
cmp -s "$DB" "$T/before" || fail "database changed by a failed add"
expect_eq "no temporary files" "$(cat "$T/ls.before")" "$(ls "$T/repo")"

# A database that cannot be read to its end is refused, not overwritten
# with what was read.
head -c 700 "$T/plain.tar" >"$T/repo/cut.tar"
cp "$T/repo/cut.tar" "$T/cut.before"
run "$FERLIN" "$T/repo/cut.tar" "$foo2"
expect_eq "damaged db refused" "1" "$RC"
cmp -s "$T/repo/cut.tar" "$T/cut.before" || fail "damaged database was rewritten"
printf 'xz-or-whatever-not-a-tar' >"$T/repo/odd.db"
run "$FERLIN" "$T/repo/odd.db" "$foo2"
expect_eq "unreadable db refused" "1" "$RC"

# A failing compressor: the old database stays.
mkdir -p "$T/bin"
# Decompression (reading the old database) goes to the real program.
printf '#!/bin/sh\ncase "$*" in *-d*) exec %s "$@" ;; esac\ncat >/dev/null\nexit 3\n' "$(command -v zstd)" >"$T/bin/zstd"
chmod +x "$T/bin/zstd"
cp "$DB" "$T/before"
ls "$T/repo" >"$T/ls.before"
run env PATH="$T/bin:$PATH" "$FERLIN" "$DB" "$foo2"
expect_eq "compressor failure" "1" "$RC"
case "$ERR" in *"warning: ferlin: zstd exited 3"*) ;; *) fail "compressor message: $ERR" ;; esac
cmp -s "$DB" "$T/before" || fail "database changed by a failed compression"
expect_eq "no temporary files after compressor failure" "$(cat "$T/ls.before")" "$(ls "$T/repo")"

# Long names: a name and version beyond 100 bytes stay whole for GNU tar,
# bsdtar and vorka's own reader (ustar prefix up to 155 bytes, pax beyond).
long1=$(printf 'a%.0s' $(seq 1 110))
long2=$(printf 'b%.0s' $(seq 1 200))
l1=$(pkg_quick "$P" "$long1" 1.0-1)
l2=$(pkg_quick "$P" "$long2" 1.0-1)
run "$FERLIN" -q "$T/repo/long.tar" "$l1" "$l2" "$bar"
expect_eq "long names written" "0" "$RC"
want="$long1-1.0-1/desc
$long2-1.0-1/desc
bar-2.0-1/desc"
expect_eq "GNU tar sees long names" "$want" "$(tar -tf "$T/repo/long.tar")"
expect_eq "bsdtar sees long names" "$want" "$(bsdtar -tf "$T/repo/long.tar")"
# Read back by ferlin itself (through vorka's tar reader): nothing lost.
run "$FERLIN" "$T/repo/long.tar" "$foo1"
expect_eq "long names read back" "ferlin: foo-1.0-1-x86_64.pkg.tar.zst
ferlin: $T/repo/long.tar: 4 entries" "$OUT"

e2e_done
