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

log "packages: a library, a program with a configuration file and a scriptlet, its documentation"
PK=$W/pkgs
mkdir -p "$PK"
# mkpkg NAME VERSION STAGE ".PKGINFO line"...: packs STAGE (the files under
# the root, plus .INSTALL if present) with .PKGINFO and an .MTREE of digests.
mkpkg() {
  local name=$1 ver=$2 stage=$3 line f
  shift 3
  {
    printf 'pkgname = %s\npkgver = %s\narch = x86_64\nbuilddate = %s\npackager = Demo <demo@example.org>\n' \
      "$name" "$ver" "$(date +%s)"
    printf 'isize = %s\n' "$(du -sb --exclude=.INSTALL "$stage" | cut -f1)"
    for line in "$@"; do printf '%s\n' "$line"; done
  } >"$stage/.PKGINFO"
  (
    cd "$stage" || exit 1
    { echo "#mtree"; find . -type f ! -name '.*' | LC_ALL=C sort | while read -r f; do
      echo "$f type=file mode=644 sha256digest=$(sha256sum "$f" | cut -d' ' -f1)"; done; } >.MTREE
    meta=(.PKGINFO .MTREE)
    [ -f .INSTALL ] && meta+=(.INSTALL)
    tar --format=gnu --owner=0 --group=0 -cf - "${meta[@]}" $(ls) | zstd -q -c
  ) >"$PK/$name-$ver-x86_64.pkg.tar.zst"
  echo "$PK/$name-$ver-x86_64.pkg.tar.zst"
}
# greet_stage VERSION GREETING: the files of the greet package.
greet_stage() {
  local st=$W/stage/greet-$1
  mkdir -p "$st/usr/bin" "$st/etc" "$st/usr/share/greet"
  printf '#!/bin/sh\n. "$(dirname "$0")/../../etc/greet.conf"\necho "$greeting from greet %s"\n' "$1" >"$st/usr/bin/greet"
  chmod 755 "$st/usr/bin/greet"
  printf 'greeting="%s"\n' "$2" >"$st/etc/greet.conf"
  [ "$1" = 1.0-1 ] && echo "old notes" >"$st/usr/share/greet/NOTES"
  echo "greet $1" >"$st/usr/share/greet/VERSION"
  cat >"$st/.INSTALL" <<'SCRIPT'
pre_install() { :; }
post_install() { echo "greet: installed $1, try running usr/bin/greet"; }
pre_upgrade() { :; }
post_upgrade() { echo "greet: upgraded from $2 to $1"; }
pre_remove() { echo "greet: removing $1"; }
post_remove() { :; }
SCRIPT
  echo "$st"
}
st=$W/stage/libgreet && mkdir -p "$st/usr/lib/greet" && echo "hello" >"$st/usr/lib/greet/words"
P_LIB=$(mkpkg libgreet 1.0-1 "$st" "pkgdesc = Words for greet" "provides = greetwords=1.0")
P_GREET=$(mkpkg greet 1.0-1 "$(greet_stage 1.0-1 Hello)" "pkgdesc = Prints a greeting" \
  "depend = greetwords>=1.0" "backup = etc/greet.conf" "group = greetings" "license = MIT")
st=$W/stage/greet-doc && mkdir -p "$st/usr/share/doc/greet" && echo "Run greet." >"$st/usr/share/doc/greet/README"
P_DOC=$(mkpkg greet-doc 1.0-1 "$st" "pkgdesc = Documentation of greet" "depend = greet" "group = greetings")
st=$W/stage/wave && mkdir -p "$st/usr/bin" && printf '#!/bin/sh\necho wave\n' >"$st/usr/bin/wave"
P_WAVE=$(mkpkg wave 0.9-1 "$st" "pkgdesc = Waves instead" "conflict = greet")
ls "$PK"

log "a repository made with ferlin, served over HTTP on 127.0.0.1"
REPO=$W/srv/demo
mkdir -p "$REPO"
cp "$PK"/*.pkg.tar.zst "$REPO/"
FERLIN=$BUILD/ferlin
# files_db: ferlin writes only the package database; the files database
# that -F searches ("name-version/files": a "%FILES%" line, then one path
# a line) is made here with tar from the package files themselves.
files_db() {
  local f st=$W/filesdb nv
  rm -rf "$st" && mkdir -p "$st"
  for f in "$REPO"/*.pkg.tar.zst; do
    nv=$(tar -xOf "$f" .PKGINFO | sed -n 's/^pkgname = //p')-$(tar -xOf "$f" .PKGINFO | sed -n 's/^pkgver = //p')
    mkdir -p "$st/$nv"
    { echo "%FILES%"; tar -tf "$f" | grep -v '^\.' ; } >"$st/$nv/files"
  done
  (cd "$st" && tar --format=gnu -cf - -- *) | zstd -q -c >"$REPO/demo.files"
}
show "$FERLIN" "$REPO/demo.db.tar.zst" "$REPO"/*.pkg.tar.zst
cp "$REPO/demo.db.tar.zst" "$REPO/demo.db"
files_db
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$W/srv" "$PORT" >"$W/http.log" 2>&1 &
HTTP_PID=$!
trap 'kill "$HTTP_PID" 2>/dev/null; wait "$HTTP_PID" 2>/dev/null; rm -rf "$W"' EXIT
for _ in $(seq 1 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1',$PORT),0.2)" 2>/dev/null && break
  sleep 0.1
done
cat >>"$R/etc/vorka.conf" <<CONF
LocalFileSigLevel = Never

# The demo repository is not signed.
[demo]
SigLevel = Never
Server = http://127.0.0.1:$PORT/\$repo
CONF
sed -i 's/^SigLevel = Optional$/SigLevel = Never/' "$R/etc/vorka.conf"
show cat "$R/etc/vorka.conf"
# As root, scriptlets run inside the root through a change of root, so the
# root needs a shell of its own: a copy of this machine's /bin/sh and its
# libraries.
if [ "$(id -u)" -eq 0 ]; then
  for f in /bin/sh $(ldd /bin/sh 2>/dev/null | grep -o '/[^ ]*'); do
    mkdir -p "$R$(dirname "$f")" && cp -L "$f" "$R$f"
  done
fi

log "install from the repository"
V -Sy
V -Ss greet
V -Sg
V -S greetings --noconfirm
V -Q
V -Qi greet
V -Qk
show "$R/usr/bin/greet" || true
V -S wave --noconfirm      # conflicts with greet; --noconfirm declines removing it

log "which package ships a file: the files database"
V -Fy /usr/bin/greet
V -F -x 'greet/'

log "a new greet, added with ferlin; the user has edited its configuration"
echo 'greeting="Good day"' >"$R/etc/greet.conf"
V -Qkk                      # the edited configuration file shows up
cp "$(mkpkg greet 1.1-1 "$(greet_stage 1.1-1 Hi)" "pkgdesc = Prints a greeting" \
  "depend = greetwords>=1.0" "backup = etc/greet.conf" "group = greetings" "license = MIT")" "$REPO/"
show "$FERLIN" "$REPO/demo.db.tar.zst" "$REPO/greet-1.1-1-x86_64.pkg.tar.zst"
cp "$REPO/demo.db.tar.zst" "$REPO/demo.db"
rm "$REPO/greet-1.0-1-x86_64.pkg.tar.zst"
files_db
V -Syu --noconfirm
V -Q
show ls "$R/etc" "$R/usr/share/greet"   # greet.conf kept, greet.conf.vorkanew beside it, NOTES gone
show cat "$R/etc/greet.conf" "$R/etc/greet.conf.vorkanew"
V -F usr/share/greet/VERSION     # the files database on disk is the old one
V -Fy usr/share/greet/VERSION

log "remove the documentation and what only it needed"
V -D --asdeps greet
V -Rs greet-doc --noconfirm
V -Q
V -T greet 'greetwords>=2'

log "done (everything ran in $W, now removed)"
