/*
 * Two fixed outputs: print_help writes a title line followed by the static help body, and
 * print_version writes the same name and version alone. VORKA_VERSION is joined to the surrounding
 * literals at compile time, so it must expand to a string literal. Neither function chooses an
 * exit status; the caller does that from parse_result.
 */
#include "vorka/usage.h"

namespace {

// Fixed text, kept by hand: several names it shows are not real long options.
constexpr const char* help_body =
    "usage: vorka <operation> [options] [targets]\n"
    "operations:\n"
    "  vorka {-S --sync}    [options] [package(s)]\n"
    "  vorka {-R --remove}  [options] <package(s)>\n"
    "  vorka {-U --upgrade} [options] <file(s)>\n"
    "  vorka {-Q --query}   [options] [package(s)]\n"
    "  vorka {-T --deptest} [options] [package(s)]\n"
    "  vorka {-D --database} <options> <package(s)>\n"
    "  vorka {-F --files}   [options] [file(s)]\n"
    "options (sync):\n"
    "  -y, --refresh      download fresh package databases\n"
    "  -u, --upgrade      upgrade installed packages\n"
    "  -w, --downloadonly download packages, do not install\n"
    "  -c, --clean        remove uninstalled packages from cache (-cc: all)\n"
    "  -s, --search       search remote repositories\n"
    "  -i, --info         view package information\n"
    "  -l, --list         list repository contents\n"
    "  -g, --groups       view package groups\n"
    "  -p, --print        print download urls\n"
    "options (remove):\n"
    "  -s, --recursive    remove unneeded dependencies\n"
    "  -c, --cascade      remove packages that require the targets\n"
    "  -n, --nosave       remove saved configuration files\n"
    "  -d, --nodeps       skip dependency checks (twice to skip all)\n"
    "options (query):\n"
    "  -l, --list         list files owned by package\n"
    "  -s, --search       search local database\n"
    "  -i, --info         view package information\n"
    "  -o, --owns <file>  query the package that owns the file\n"
    "  -e, --explicit     explicitly installed packages\n"
    "  -d, --deps         packages installed as dependencies\n"
    "  -t, --unrequired   -dt: unneeded dependencies (orphans)\n"
    "  -m, --foreign      packages not from any sync db\n"
    "  -k, --check        check files exist (-kk: also contents)\n"
    "  -p, --file <file>  query a package file instead of the database\n"
    "options (files):\n"
    "  -y, --refresh      download fresh files databases\n"
    "  -x, --regex        interpret target as a regular expression\n"
    "common options:\n"
    "  -b, --dbpath <path>   set database path\n"
    "  -r, --root <path>     set installation root\n"
    "      --config <path>   set config path (default /etc/vorka.conf)\n"
    "      --cachedir <dir>  set package cache directory\n"
    "      --noconfirm       do not ask for confirmation\n"
    "      --needed          do not reinstall up to date packages\n"
    "      --asdeps          mark targets as dependency\n"
    "      --asexplicit      mark targets as explicitly installed\n"
    "      --ignore <pkg>    ignore a package upgrade\n"
    "      --ignoregroup <g> ignore a group upgrade\n"
    "      --overwrite <glob> overwrite conflicting files\n"
    "      --assume-installed <pkg[=ver]> satisfy dependency virtually\n"
    "      --nocheck         skip space check hook? (alias of nodeps on R)\n"
    "  -q, --quiet          less output\n"
    "  -V, --version        print version\n"
    "  -h, --help           print this help\n";

}  // namespace

// The caller picks the stream: stdout for -h, stderr for a usage error, as parse_result describes.
void print_help(std::FILE* out) {
  // No format string is involved, so a '%' in the version or help text prints as is.
  std::fputs("vorka v" VORKA_VERSION " - a package manager for binary packages\n", out);
  std::fputs(help_body, out);
}

// Always writes to stdout, unlike print_help, whose stream is passed in.
void print_version() { std::fputs("vorka v" VORKA_VERSION "\n", stdout); }
