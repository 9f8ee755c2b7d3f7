#!/bin/bash
# Bash completion of vorka and obrinctl: each case sets COMP_WORDS and
# COMP_CWORD as bash does, calls the completion function and compares the
# sorted COMPREPLY, against package databases and service directories in a
# temporary root.
. "$SRC_DIR/tests/lib/e2e.sh"
. "$SRC_DIR/completion/vorka"
. "$SRC_DIR/completion/obrinctl"
PATH="$BUILD_DIR:$PATH"

# local_entry DBPATH NAME VERSION: an installed package's entry.
local_entry() {
  mkdir -p "$1/local/$2-$3"
  printf '%%NAME%%\n%s\n\n%%VERSION%%\n%s\n\n' "$2" "$3" >"$1/local/$2-$3/desc"
}

# expect_complete FUNCTION EXPECTED WORD... : the cursor is on the last word.
expect_complete() {
  local fn=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$fn"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  expect_eq "completion of: $*" "$want" "${got% }"
}

R="$T/root"
local_entry "$R/var/lib/vorka" foo 1.0-1
local_entry "$R/var/lib/vorka" foo-utils 2:1.2-3
local_entry "$R/var/lib/vorka" bar 0.1-1
local_entry "$T/db" other 1-1
mkdir -p "$T/files/sub"
: >"$T/files/a.pkg.tar.zst"
: >"$T/files/b.txt"

# Operations, options of the operation on the line, installed package names
# under --root / --dbpath in any of their spellings, file names for -U.
expect_complete _vorka "-D -F -Q -R -S -T -U -V -h" vorka -
expect_complete _vorka "-D -F -Q -R -S -T -U -V -h" vorka ""
expect_complete _vorka "foo foo-utils" vorka -R --root "$R" f
expect_complete _vorka "foo foo-utils" vorka --root="$R" -Rs f
expect_complete _vorka "foo foo-utils" vorka "-Rr$R" f
expect_complete _vorka "foo foo-utils" vorka -Rsr "$R" f
expect_complete _vorka "bar foo foo-utils" vorka -Qi --sysroot "$R" ""
expect_complete _vorka "other" vorka -Q -b "$T/db" --root "$R" ""
expect_complete _vorka "other" vorka -Q --dbpath="$T/db" ""
expect_complete _vorka "bar" vorka -D --asdeps -r "$R" b
expect_complete _vorka "" vorka -R --root "$T/nowhere" ""
expect_complete _vorka "$T/files/a.pkg.tar.zst" vorka -U "$T/files/a"
expect_complete _vorka "$T/files/b.txt" vorka -Qo --root "$R" "$T/files/b"
expect_complete _vorka "$T/files/b.txt" vorka -Qp "$T/files/b"
expect_complete _vorka "$T/files/sub" vorka -S --cachedir "$T/files/s"
expect_complete _vorka "$T/files/sub" vorka -Sr "$T/files/s"
expect_complete _vorka "--recursive --root" vorka -R --r
expect_complete _vorka "--refresh --root" vorka -S --r
expect_complete _vorka "--asdeps --asexplicit" vorka -D --as
expect_complete _vorka "-b -c -d -h -n -q -r -s -u" vorka -R -

# -S asks the repositories through "vorka -Slq" with the line's paths.
mkdir -p "$R/etc" "$T/repo"
pkg=$(pkg_quick "$T/repo" zlib 1.3-1) && pkg2=$(pkg_quick "$T/repo" zsh 5.9-1) &&
  "$FERLIN" -q "$T/repo/main.db" "$pkg" "$pkg2" || fail "making a repository"
printf '[options]\nArchitecture = x86_64\n[main]\nServer = file://%s\n' "$T/repo" >"$R/etc/vorka.conf"
mkdir -p "$R/var/lib/vorka/sync"
cp "$T/repo/main.db" "$R/var/lib/vorka/sync/main.db"
expect_complete _vorka "zlib zsh" vorka -S --root "$R" --config "$R/etc/vorka.conf" z
expect_complete _vorka "" vorka -S --root "$R" --config "$T/missing.conf" z

# obrinctl: commands, services of the -c directory, boot links for disable.
S="$T/obrin.d"
mkdir -p "$S/boot.d"
: >"$S/sshd"
: >"$S/syslogd"
: >"$S/cron"
ln -s ../sshd "$S/boot.d/sshd"
expect_complete _obrinctl "start status stop" obrinctl st
expect_complete _obrinctl "start status stop" obrinctl -c "$S" -s /run/x.sock st
expect_complete _obrinctl "sshd syslogd" obrinctl -c "$S" start s
expect_complete _obrinctl "cron sshd syslogd" obrinctl -c "$S" is-started ""
expect_complete _obrinctl "sshd" obrinctl -c "$S" disable ""
expect_complete _obrinctl "" obrinctl -c "$S" list ""
expect_complete _obrinctl "" obrinctl -c "$S" start sshd ""
expect_complete _obrinctl "$S" obrinctl -c "$T/obrin"
expect_complete _obrinctl "" obrinctl -c "$T/none" start ""

e2e_done
