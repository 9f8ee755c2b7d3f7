#!/bin/bash
# Self-packaging: scripts/selfpkg.sh packages the build, adds it to a
# repository with ferlin and installs it into a temporary root with vorka,
# once from the file:// repository (-S) and once from the file (-U). The
# installed programs then run from that root, and vorka checks every
# installed file against the package's digests.
. "$SRC_DIR/tests/lib/e2e.sh"

for mode in S U; do
  O="$T/out$mode"
  if ! bash "$SRC_DIR/scripts/selfpkg.sh" -b "$BUILD_DIR" -o "$O" -m "$mode" >"$T/.selfpkg.log" 2>&1; then
    fail "selfpkg.sh -m $mode"
    cat "$T/.selfpkg.log" >&2
    continue
  fi
  R="$O/root"
  pkgfile=$(ls "$O"/repo/vorka-0.1.0-1-*.pkg.tar.zst)

  # The package: metadata members first, then the tree; .MTREE digests.
  members=$(zstd -dc "$pkgfile" | tar -tf - | head -n 2 | tr '\n' ' ')
  expect_eq "first members of the package" ".PKGINFO .MTREE " "$members"
  digest=$(zstd -dc "$pkgfile" | tar -xOf - .MTREE | sed -n 's|^\./usr/bin/vorka .*sha256digest=||p')
  expect_eq "digest of usr/bin/vorka in .MTREE" "$(sha256sum "$BUILD_DIR/vorka" | cut -d' ' -f1)" "$digest"
  # The repository entry names the file and its digest.
  desc=$(zstd -dc "$O/repo/selfpkg.db" | tar -xOf - vorka-0.1.0-1/desc)
  grep -qx "$(basename "$pkgfile")" <<<"$desc" || fail "repository entry has no FILENAME"
  grep -qx "$(sha256sum "$pkgfile" | cut -d' ' -f1)" <<<"$desc" || fail "repository entry has no digest"

  # The installed result, in the temporary root only.
  expect_run 0 "vorka v0.1.0" "$R/usr/bin/vorka" -V
  expect_run 0 "obrinctl v0.1.0" "$R/usr/bin/obrinctl" -V
  [ -f "$R/usr/share/man/man8/vorka.8" ] || fail "-$mode: manual page not installed"
  [ -f "$R/usr/share/bash-completion/completions/vorka" ] || fail "-$mode: completion not installed"
  V=("$BUILD_DIR/vorka" --root "$R" --config "$R/etc/vorka.conf")
  expect_run 0 "vorka 0.1.0-1" "${V[@]}" -Q
  expect_run 0 "" "${V[@]}" -Qkk
  expect_run 0 "$R/usr/bin/vorka is owned by vorka 0.1.0-1" "${V[@]}" -Qo "$R/usr/bin/vorka"
done

e2e_done
