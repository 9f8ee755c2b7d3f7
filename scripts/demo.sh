#!/bin/bash
# A tour of the toolset: builds the programs, then runs them against a
# throw-away installation root in a temporary directory. Nothing outside
# that directory and the build tree is touched.
set -u
. "$(dirname "$0")/lib.sh"

BUILD=${BUILD:-$ROOT/out/release}
ensure_deps || exit 1
build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
VORKA=$BUILD/vorka

W=$(mktemp -d "${TMPDIR:-/tmp}/vorka-demo.XXXXXX")
trap 'rm -rf "$W"' EXIT

# show CMD...: prints the command, its output and its exit status.
show() {
  printf '\n$ %s\n' "$*" | sed "s|$W|\$W|g; s|$BUILD/||g"
  "$@" </dev/null 2>&1 | sed "s|$W|\$W|g"
  printf '[exit status %d]\n' "${PIPESTATUS[0]}"
}

# show_brief CMD...: like show, with only the first two lines of output.
show_brief() {
  printf '\n$ %s\n' "$*" | sed "s|$BUILD/||g"
  "$@" </dev/null >"$W/.out" 2>&1
  local rc=$?
  head -n 2 "$W/.out"
  printf '...\n[exit status %d]\n' "$rc"
}

log "the package manager"
show "$VORKA" -V
show "$VORKA" -h
show_brief "$VORKA"      # no arguments: the help text on stderr, status 2
show "$VORKA" -q         # options but no operation

log "an empty installation root with its own configuration"
R=$W/root
mkdir -p "$R/etc" "$R/var/lib/vorka/local" "$R/var/cache/vorka/pkg"
cat >"$R/etc/vorka.conf" <<CONF
[options]
Architecture = x86_64
SigLevel = Optional
CONF
V() { show "$VORKA" --root "$R" --config "$R/etc/vorka.conf" "$@"; }
V -Q                       # nothing installed yet
show "$VORKA" -Q --root "$R" --config "$W/missing.conf"
show "$VORKA" -D somepkg --root "$R" --config "$R/etc/vorka.conf"

log "version ordering, through dependency tests against assumed packages"
V -T --assume-installed foo=1.10 'foo>1.9'      # 1.10 is newer than 1.9
V -T --assume-installed foo=1.10 'foo>=1.10.1'  # not met: status 127
V -T --assume-installed foo=1:0.5 'foo>2.0'     # the epoch wins

# Next steps of the tour, as the programs grow: build packages and a
# repository with ferlin, serve it over HTTP on 127.0.0.1, then install,
# query, upgrade and remove with vorka in $R.

log "done (everything ran in $W, now removed)"
