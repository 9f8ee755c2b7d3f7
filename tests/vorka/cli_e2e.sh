#!/bin/bash
# The command line of vorka as a user meets it: help and version texts,
# usage errors, and the choice of the configuration file.
. "$SRC_DIR/tests/lib/e2e.sh"

HELP=$(cat <<'TXT'
usage: vorka <operation> [options] [targets]
operations:
  vorka {-S --sync}    [options] [package(s)]
  vorka {-R --remove}  [options] <package(s)>
  vorka {-U --upgrade} [options] <file(s)>
  vorka {-Q --query}   [options] [package(s)]
  vorka {-T --deptest} [options] [package(s)]
  vorka {-D --database} <options> <package(s)>
  vorka {-F --files}   [options] [file(s)]
options (sync):
  -y, --refresh      download fresh package databases
  -u, --upgrade      upgrade installed packages
  -w, --downloadonly download packages, do not install
  -c, --clean        remove uninstalled packages from cache (-cc: all)
  -s, --search       search remote repositories
  -i, --info         view package information
  -l, --list         list repository contents
  -g, --groups       view package groups
  -p, --print        print download urls
options (remove):
  -s, --recursive    remove unneeded dependencies
  -c, --cascade      remove packages that require the targets
  -n, --nosave       remove saved configuration files
  -d, --nodeps       skip dependency checks (twice to skip all)
options (query):
  -l, --list         list files owned by package
  -s, --search       search local database
  -i, --info         view package information
  -o, --owns <file>  query the package that owns the file
  -e, --explicit     explicitly installed packages
  -d, --deps         packages installed as dependencies
  -t, --unrequired   -dt: unneeded dependencies (orphans)
  -m, --foreign      packages not from any sync db
  -k, --check        check files exist (-kk: also contents)
  -p, --file <file>  query a package file instead of the database
options (files):
  -y, --refresh      download fresh files databases
  -x, --regex        interpret target as a regular expression
common options:
  -b, --dbpath <path>   set database path
  -r, --root <path>     set installation root
      --config <path>   set config path (default /etc/vorka.conf)
      --cachedir <dir>  set package cache directory
      --noconfirm       do not ask for confirmation
      --needed          do not reinstall up to date packages
      --asdeps          mark targets as dependency
      --asexplicit      mark targets as explicitly installed
      --ignore <pkg>    ignore a package upgrade
      --ignoregroup <g> ignore a group upgrade
      --overwrite <glob> overwrite conflicting files
      --assume-installed <pkg[=ver]> satisfy dependency virtually
      --nocheck         skip space check hook? (alias of nodeps on R)
  -q, --quiet          less output
  -V, --version        print version
  -h, --help           print this help
TXT
)

# First line "vorka v0.1.0 - <description>", then the fixed text.
check_help() {
  local what=$1 text=$2
  case "$(head -n1 <<<"$text")" in
    "vorka v0.1.0 - "?*) ;;
    *) fail "$what: first help line: $(head -n1 <<<"$text")" ;;
  esac
  expect_eq "$what: help body" "$HELP" "$(tail -n +2 <<<"$text")"
}

run "$VORKA"
expect_eq "no arguments: status" 2 "$RC"
expect_eq "no arguments: stdout" "" "$OUT"
check_help "no arguments" "$ERR"

for h in -h --help -Qh --hel; do
  run "$VORKA" "$h"
  expect_eq "$h: status" 0 "$RC"
  expect_eq "$h: stderr" "" "$ERR"
  check_help "$h" "$OUT"
done
# The help text ends with exactly one newline.
"$VORKA" -h | tail -c 22 | od -c | grep -q 'h   e   l   p  \\n' || fail "-h: trailing newline"

# -V ends the run before any configuration is read (none exists here).
for v in "-V" "--version" "-V -Q --config $T/missing.conf" "-V --bogus"; do
  # shellcheck disable=SC2086
  expect_run 0 "vorka v0.1.0" "$VORKA" $v
  expect_eq "$v: stderr" "" "$ERR"
done

# Usage errors: the parser's own line, then the help text, on stderr.
for bad in "--search foo" "-Q --sync" "-QZ" "-Q -b" "-Q --root" "-Q --as x" "-Q --quiet=1"; do
  # shellcheck disable=SC2086
  run "$VORKA" $bad
  expect_eq "$bad: status" 2 "$RC"
  expect_eq "$bad: stdout" "" "$OUT"
  case "$(head -n1 <<<"$ERR")" in
    "$VORKA: "*option*) ;;
    *) fail "$bad: parser diagnostic first: $(head -n1 <<<"$ERR")" ;;
  esac
  check_help "$bad" "$(tail -n +2 <<<"$ERR")"
done

for noop in "-q" "--upgrade" "foo" "--root $T"; do
  # shellcheck disable=SC2086
  run "$VORKA" $noop
  expect_eq "$noop: status" 2 "$RC"
  expect_eq "$noop: stderr" "error: no operation specified (use -h for help)" "$ERR"
done

# A missing configuration file is named with the system's text.
run "$VORKA" -Q --root "$T/root" --config "$T/missing.conf"
expect_eq "missing config: status" 1 "$RC"
expect_eq "missing config: stderr" "error: failed to read config $T/missing.conf (No such file or directory)" "$ERR"

# The last --config wins, whichever way round.
mkdir -p "$T/root"
printf '[options]\nArchitecture = x86_64\n' >"$T/ok.conf"
run "$VORKA" -Q --root "$T/root" --config "$T/ok.conf" --config "$T/missing.conf"
expect_eq "last --config missing: stderr" "error: failed to read config $T/missing.conf (No such file or directory)" "$ERR"
run "$VORKA" -Q --root "$T/root" --config="$T/missing.conf" --conf "$T/ok.conf"
case "$ERR" in *"failed to read config"*) fail "last --config readable: $ERR" ;; esac

# -D without a reason ends before the configuration file is opened, and an
# early error leaves a directory called tmp under a given database path alone.
mkdir -p "$T/db/tmp"
: >"$T/db/tmp/keep"
run "$VORKA" -D x -b "$T/db" --config "$T/missing.conf"
expect_eq "-D without reason: status" 1 "$RC"
expect_eq "-D without reason: stderr" "error: database modify requires --asdeps or --asexplicit" "$ERR"
run "$VORKA" -Q -b "$T/db" --config "$T/missing.conf"
expect_eq "early error with -b: status" 1 "$RC"
[ -f "$T/db/tmp/keep" ] || fail "early errors removed <dbpath>/tmp"

e2e_done
