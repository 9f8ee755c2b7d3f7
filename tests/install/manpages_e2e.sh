#!/bin/bash
# The manual pages: each renders without a single groff warning, and every
# option the programs accept is documented in its page.
. "$SRC_DIR/tests/lib/e2e.sh"
M="$SRC_DIR/man"
PAGES=(vorka.8 vorka.conf.5 vorka-hooks.5 ferlin.8 obrinctl.8)

# Rendering, with all warnings on, for the typesetter and the terminal.
if command -v groff >/dev/null; then
  for page in "${PAGES[@]}"; do
    for dev in ps utf8; do
      warn=$(LC_ALL=C.UTF-8 groff -man -ww -z -T"$dev" "$M/$page" 2>&1)
      expect_eq "groff -T$dev warnings of $page" "" "$warn"
    done
    if command -v man >/dev/null; then
      for width in 80 60; do
        warn=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$M/$page" 2>&1 >/dev/null)
        expect_eq "man --warnings (width $width) of $page" "" "$warn"
      done
    fi
  done
else
  echo "groff is not installed: rendering not checked" >&2
fi

# has_option PAGE OPTION: the page's source names the option, spelled with
# roff minus signs and not as part of a longer name.
has_option() {
  local roff
  roff=$(printf '%s' "$2" | sed 's/-/\\\\-/g')
  grep -Eq -- "(^|[^A-Za-z\\\\-])$roff([^A-Za-z0-9]|\\\\[^-]|$)" "$M/$1"
}

expect_options() {
  local page=$1 opt
  shift
  [ $# -gt 0 ] || fail "no options found for $page"
  for opt in "$@"; do
    has_option "$page" "$opt" || fail "$page does not document $opt"
  done
}

# vorka: every long option of its option table, every option letter.
mapfile -t longs < <(grep -o '^ *{"[a-z-]*", *[a-z_]*argument' "$SRC_DIR/vorka/options.cpp" |
  sed 's/^ *{"\([a-z-]*\)".*/--\1/')
expect_eq "number of vorka long options" 33 "${#longs[@]}"
expect_options vorka.8 "${longs[@]}"
letters=$(grep -o 'sopts = "[^"]*"' "$SRC_DIR/vorka/options.cpp" | sed 's/.*"\(.*\)"/\1/; s/[-:]//g')
mapfile -t shorts < <(printf '%s' "$letters" | fold -w1 | sed 's/^/-/')
expect_options vorka.8 "${shorts[@]}"
# The built program accepts each of them ("x" is the argument or a target;
# -V then ends the run before any operation is needed; --help ends it first).
for opt in "${longs[@]}"; do
  run "$VORKA" "$opt" x -V
  [ "$RC" -eq 0 ] && [[ $OUT == "vorka v0.1.0"* ]] || fail "vorka does not accept $opt: $ERR"
done

# ferlin and obrinctl: the option words their parsers compare against.
mapfile -t fopts < <(grep -ho 'strcmp(a, "-[^"]*")' "$SRC_DIR"/ferlin/*.cpp | sed 's/.*"\(.*\)")/\1/')
expect_options ferlin.8 "${fopts[@]}"
mapfile -t oopts < <(grep -ho '"-[-a-zA-Z]*"' "$SRC_DIR"/obrinctl/args.cpp "$SRC_DIR"/obrinctl/run.cpp |
  tr -d '"' | sort -u)
expect_options obrinctl.8 "${oopts[@]}"
# and every command word of obrinctl's help text.
mapfile -t words < <("$OBRINCTL" -h | sed -n '3,$p' | sed 's/^ *//; s/ .*//' | tr '|' '\n' | grep .)
[ "${#words[@]}" -ge 14 ] || fail "obrinctl -h lists ${#words[@]} commands"
for w in "${words[@]}"; do
  roff=$(printf '%s' "$w" | sed 's/-/\\\\-/g')
  grep -Eq "(^\.B[IR]? |[\" ])$roff([\" ,]|\$)" "$M/obrinctl.8" ||
    fail "obrinctl.8 does not document the command $w"
done

# Every page names its sections.
for page in "${PAGES[@]}"; do
  for sec in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^\.SH $sec" "$M/$page" || fail "$page has no $sec section"
  done
done
for page in vorka.8 ferlin.8 obrinctl.8; do
  for sec in "EXIT STATUS" EXAMPLES FILES; do
    grep -q "^\.SH $sec" "$M/$page" || fail "$page has no $sec section"
  done
done

# The configuration keys and signature words that vorka.conf(5) must explain.
for key in RootDir DBPath CacheDir HookDir GPGDir HoldPkg IgnorePkg IgnoreGroup NoUpgrade NoExtract \
  Architecture XferCommand ParallelDownloads CheckSpace NoCheckSpace SigLevel LocalFileSigLevel \
  Include Server Usage Never Optional Required Database Package Search Install Upgrade Sync All; do
  grep -q "^\.B[IR]* $key\b" "$M/vorka.conf.5" || fail "vorka.conf.5 does not document $key"
done
for key in Trigger Action Type Operation Target When Exec AbortOnFail PreTransaction PostTransaction; do
  grep -q "$key" "$M/vorka-hooks.5" || fail "vorka-hooks.5 does not document $key"
done

e2e_done
