# Helpers shared by the end-to-end tests of the changing operations and the
# repository questions. Source after tests/lib/e2e.sh.

# pkg_field PKGFILE KEY: the first value of KEY in the file's .PKGINFO.
pkg_field() {
  tar -xOf "$1" .PKGINFO 2>/dev/null | sed -n "s/^$2 = //p" | head -n1
}

# repo_make DIR NAME PKGFILE...: copies the package files into DIR and
# writes DIR/NAME.db with ferlin (appending to an existing database) and a
# matching DIR/NAME.files: per package "name-version/desc" and
# "name-version/files" (a "%FILES%" header, then one root-relative path a
# line), zstd-compressed.
repo_make() {
  local dir=$1 name=$2 f
  shift 2
  mkdir -p "$dir"
  for f in "$@"; do cp "$f" "$dir/"; done
  local added=()
  for f in "$@"; do added+=("$dir/$(basename "$f")"); done
  "$FERLIN" -q "$dir/$name.db.tar.zst" "${added[@]}" >/dev/null || return 1
  cp "$dir/$name.db.tar.zst" "$dir/$name.db"
  files_db "$dir/$name.files" "$dir"/*.pkg.tar.*
}

# files_db OUT PKGFILE...: a files database for the given package files.
files_db() {
  local out=$1 f stage
  shift
  stage=$(mktemp -d "$T/.files.XXXXXX")
  for f in "$@"; do
    case "$f" in *.sig) continue ;; esac
    local nv
    nv="$(pkg_field "$f" pkgname)-$(pkg_field "$f" pkgver)"
    mkdir -p "$stage/$nv"
    printf '%%NAME%%\n%s\n\n' "$(pkg_field "$f" pkgname)" >"$stage/$nv/desc"
    { echo "%FILES%"; tar -tf "$f" | sed 's|^\./||' | grep -v '^\.\(PKGINFO\|MTREE\|INSTALL\)$' | grep -v '^$'; } \
      >"$stage/$nv/files"
  done
  (cd "$stage" && tar --format=gnu -cf - --sort=name -- *) | zstd -q -c >"$out"
  rm -rf "$stage"
}

# conf_repos URL NAME...: a configuration with one repository per name, all
# served from URL/$repo, signatures never checked.
conf_repos() {
  local url=$1 name
  shift
  printf '[options]\nArchitecture = x86_64\nSigLevel = Never\nLocalFileSigLevel = Never\n' \
    >"$VROOT/etc/vorka.conf"
  for name in "$@"; do printf '[%s]\nServer = %s/$repo\n' "$name" "$url" >>"$VROOT/etc/vorka.conf"; done
}

# tree_sum DIR: one line per path with its type and content digest, to tell
# whether anything under DIR changed.
tree_sum() {
  (cd "$1" && find . -path ./var/lib/vorka/vorka.lock -prune -o -print0 | LC_ALL=C sort -z |
    xargs -0 -I{} sh -c 'if [ -f "{}" ]; then printf "%s %s\n" "{}" "$(sha256sum <"{}" | cut -c1-16)"; else echo "{}"; fi')
}

# lock_hold: another process holds the database lock of VROOT until
# lock_release.
lock_hold() {
  local i
  flock "$VROOT/var/lib/vorka/vorka.lock" sleep 60 &
  LOCKER=$!
  E2E_PIDS+=("$LOCKER")
  for i in $(seq 1 50); do
    flock -n "$VROOT/var/lib/vorka/vorka.lock" true || return 0
    sleep 0.1
  done
}
lock_release() {
  kill "$LOCKER" 2>/dev/null
  wait "$LOCKER" 2>/dev/null
}
