#!/bin/bash
# cmake --install into a staging directory: exactly the programs, manual
# pages, completion files and examples, in the GNU locations under the
# prefix, and the installed programs run.
. "$SRC_DIR/tests/lib/e2e.sh"

# stage PREFIX DESTDIR: installs the build there; fails the test on error.
stage() {
  DESTDIR="$2" cmake --install "$BUILD_DIR" --prefix "$1" >"$T/.install.log" 2>&1 ||
    { fail "cmake --install --prefix $1"; cat "$T/.install.log" >&2; }
}

# installed_files DESTDIR: every file and link below it, sorted.
installed_files() {
  (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

expected_under() {
  local p=$1
  printf '%s\n' "$p/bin/ferlin" "$p/bin/obrinctl" "$p/bin/vorka" \
    "$p/share/bash-completion/completions/obrinctl" "$p/share/bash-completion/completions/vorka" \
    "$p/share/doc/vorka/examples/fonts.hook" "$p/share/doc/vorka/examples/vorka.conf" \
    "$p/share/man/man5/vorka-hooks.5" "$p/share/man/man5/vorka.conf.5" \
    "$p/share/man/man8/ferlin.8" "$p/share/man/man8/obrinctl.8" "$p/share/man/man8/vorka.8" |
    LC_ALL=C sort
}

for prefix in /usr /usr/local /opt/vorka; do
  D="$T/stage$(echo "$prefix" | tr / _)"
  stage "$prefix" "$D"
  expect_eq "files installed under $prefix" "$(expected_under "${prefix#/}")" "$(installed_files "$D")"
done

D="$T/stage_usr"
for prog in vorka ferlin obrinctl; do
  [ -x "$D/usr/bin/$prog" ] || fail "$prog is not executable"
done
expect_run 0 "vorka v0.1.0" "$D/usr/bin/vorka" -V
expect_run 0 "obrinctl v0.1.0" "$D/usr/bin/obrinctl" -V
run "$D/usr/bin/ferlin"
expect_eq "ferlin without arguments" 2 "$RC"

# Installed files are the ones in the tree, with the usual modes.
for f in man/vorka.8 man/vorka.conf.5 completion/vorka examples/vorka.conf; do
  base=${f#*/}
  got=$(find "$D" -name "$base" -type f | head -n 1)
  cmp -s "$SRC_DIR/$f" "$got" || fail "$got differs from $f"
  expect_eq "mode of $got" 644 "$(stat -c %a "$got")"
done

# The example configuration is one vorka reads: its repositories and paths.
R="$T/root"
mkdir -p "$R"
run "$D/usr/bin/vorka" --root "$R" --config "$D/usr/share/doc/vorka/examples/vorka.conf" -Q
expect_eq "vorka -Q with the example configuration" 0 "$RC"
expect_eq "its messages" "" "$ERR"

# The installed completion loads in bash and registers both programs.
out=$(bash -c '. "$1"; . "$2"; complete -p vorka obrinctl' _ \
  "$D/usr/share/bash-completion/completions/vorka" "$D/usr/share/bash-completion/completions/obrinctl" 2>&1)
expect_eq "registered completions" "complete -F _vorka vorka
complete -F _obrinctl obrinctl" "$out"

e2e_done
