/*
 * Fills the global CF from argv with getopt_long: operation letters set CF.op, bare words become
 * targets, and every other option goes through apply_valued and then apply_flag. An option neither
 * of them accepts ends parsing with usage_error. Letters shared by several operations are stored
 * under their sync meaning, so 's' sets both search and recursive and 'c' both clean and cascade.
 * op_fixup must run after parse_args, once CF.op is known, to clear or move those fields for -R,
 * -Q and -S.
 */
#include "vorka/options.h"

#include <getopt.h>

#include "config/conf.h"
#include "vorka/early_exit.h"

namespace {

// Codes of the long options that have no short letter.
enum : int {
  // Starting at 1000 keeps these codes apart from every short option character and from code 1,
  // which getopt uses for in-place targets.
  OPT_CONFIG = 1000,
  OPT_CACHEDIR,
  OPT_HOOKDIR,
  OPT_SYSROOT,
  OPT_NOCONFIRM,
  OPT_NEEDED,
  OPT_ASDEPS,
  OPT_ASEXPLICIT,
  OPT_IGNORE,
  OPT_IGNOREGROUP,
  OPT_OVERWRITE,
  OPT_ASSUME_INSTALLED,
  OPT_SKIPOPT,
  OPT_DEPS,
  OPT_FILE,
};

// The leading "-" hands targets over in place (code 1) instead of relying
// on permutation, which POSIXLY_CORRECT in the environment would turn off.
constexpr const char* sopts = "-SRUQTDFVhb:r:yuwpcsgliomnetqkxd";

// getopt_long needs the all-zero entry to find the end. Several long names reuse a short letter's
// code, so --nodeps and -d take the same path.
constexpr option lopts[] = {
    {"root", required_argument, nullptr, 'r'},
    {"dbpath", required_argument, nullptr, 'b'},
    {"config", required_argument, nullptr, OPT_CONFIG},
    {"cachedir", required_argument, nullptr, OPT_CACHEDIR},
    {"hookdir", required_argument, nullptr, OPT_HOOKDIR},
    {"sysroot", required_argument, nullptr, OPT_SYSROOT},
    {"noconfirm", no_argument, nullptr, OPT_NOCONFIRM},
    {"needed", no_argument, nullptr, OPT_NEEDED},
    {"asdeps", no_argument, nullptr, OPT_ASDEPS},
    {"asexplicit", no_argument, nullptr, OPT_ASEXPLICIT},
    {"ignore", required_argument, nullptr, OPT_IGNORE},
    {"ignoregroup", required_argument, nullptr, OPT_IGNOREGROUP},
    {"overwrite", required_argument, nullptr, OPT_OVERWRITE},
    {"assume-installed", required_argument, nullptr, OPT_ASSUME_INSTALLED},
    {"downloadonly", no_argument, nullptr, 'w'},
    {"print", no_argument, nullptr, 'p'},
    {"nosave", no_argument, nullptr, 'n'},
    {"nodeps", no_argument, nullptr, 'd'},
    {"recursive", no_argument, nullptr, 's'},
    {"cascade", no_argument, nullptr, 'c'},
    {"skipopt", no_argument, nullptr, OPT_SKIPOPT},
    {"foreign", no_argument, nullptr, 'm'},
    {"explicit", no_argument, nullptr, 'e'},
    {"deps", no_argument, nullptr, OPT_DEPS},
    {"unrequired", no_argument, nullptr, 't'},
    {"check", no_argument, nullptr, 'k'},
    {"file", no_argument, nullptr, OPT_FILE},
    {"owns", no_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"refresh", no_argument, nullptr, 'y'},
    {"upgrade", no_argument, nullptr, 'u'},
    {"version", no_argument, nullptr, 'V'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// parse_args overwrites CF.op at each of these letters, so the last one given wins: "-S -Q" runs
// the query.
bool is_op_letter(int c) {
  switch (c) {
    case 'S': case 'R': case 'U': case 'Q': case 'T': case 'D': case 'F':
      return true;
    default:
      return false;
  }
}

// The options with an argument. False if c is none of them.
bool apply_valued(int c, const char* arg, std::optional<std::string>& config) {
  switch (c) {
    case 'b': CF.dbpath = arg; break;
    // -r and --sysroot both set the root, and a later one overrides an earlier one.
    case 'r': case OPT_SYSROOT: CF.root = arg; break;
    case OPT_CONFIG: config = arg; break;
    // Cache and hook directories are repeatable and accumulate in command-line order.
    case OPT_CACHEDIR: CF.cachedir.emplace_back(arg); break;
    case OPT_HOOKDIR: CF.hookdir.emplace_back(arg); break;
    case OPT_IGNORE: pm_add_list(CF.ignorepkg, arg); break;
    case OPT_IGNOREGROUP: pm_add_list(CF.ignoregroup, arg); break;
    case OPT_OVERWRITE: CF.overwrite.emplace_back(arg); break;
    case OPT_ASSUME_INSTALLED: CF.assume_installed.emplace_back(arg); break;
    default: return false;
  }
  return true;
}

// The flag and count options. False if c is none of them.
bool apply_flag(int c) {
  switch (c) {
    case OPT_NOCONFIRM: CF.noconfirm = 1; break;
    case OPT_NEEDED: CF.needed = 1; break;
    case OPT_ASDEPS: CF.asdeps = 1; break;
    case OPT_ASEXPLICIT: CF.asexplicit = 1; break;
    case 'w': CF.downloadonly = 1; break;
    // -p also sets the file flag, so both fields are set whichever operation follows.
    case 'p': CF.print = 1; CF.file = 1; break;
    case OPT_FILE: CF.file = 1; break;
    case 'n': CF.nosave = 1; break;
    // Counted, so -dd gives 2; fixup_query turns any non-zero count into --deps.
    case 'd': CF.nodeps++; break;
    case 's': CF.recursive = 1; CF.search = 1; break;
    // Counted, so -Scc gives a clean level of 2, and clean_dir removes every package file at any
    // level other than 1.
    case 'c': CF.clean++; CF.cascade = 1; break;
    case OPT_SKIPOPT: CF.skipopt = 1; break;
    case 'm': CF.foreign = 1; break;
    case 'e': CF.explicit_ = 1; break;
    case OPT_DEPS: CF.deps = 1; break;
    case 't': CF.unrequired = 1; break;
    case 'k': CF.check++; break;
    case 'o': CF.owns = 1; break;
    case 'q': CF.quiet = 1; break;
    case 'y': CF.refresh++; break;
    case 'u': CF.upgrade = 1; break;
    case 'i': CF.info = 1; break;
    case 'l': CF.list = 1; break;
    case 'g': CF.groups = 1; break;
    case 'x': CF.regex = 1; break;
    default: return false;
  }
  return true;
}

// Under -R, 's' and 'c' mean recursive and cascade, so their sync meanings are dropped.
void fixup_remove() {
  CF.clean = 0;
  CF.search = 0;
  if (CF.upgrade) {  // -Ru is -Rs
    CF.recursive = 1;
    CF.upgrade = 0;
  }
}

void fixup_query() {
  CF.recursive = 0;
  CF.cascade = 0;
  CF.clean = 0;
  // Under -Q, a non-zero count from -d or -dd becomes the single --deps filter.
  if (CF.nodeps) {  // -Qd means --deps
    CF.deps = 1;
    CF.nodeps = 0;
  }
  if (CF.nosave) {  // -Qn selects native packages
    CF.native = 1;
    CF.nosave = 0;
  }
  CF.upgrade = 0;
  CF.refresh = 0;
  // -Qkk makes check_package also compare file digests; -Qk only tests existence.
  if (CF.check >= 2) CF.check_files = 1;
}

}  // namespace

parse_result parse_args(int argc, char** argv, std::optional<std::string>& config) {
  optind = 0;  // full re-initialisation of the GNU parser
  // With opterr set, getopt prints its own message for an unknown option or a missing argument
  // before returning '?', which then reaches usage_error below.
  opterr = 1;
  int c;
  while ((c = getopt_long(argc, argv, sopts, lopts, nullptr)) != -1) {
    // Because sopts starts with "-", each non-option word arrives here as code 1 with the word in
    // optarg, keeping command-line order.
    if (c == 1) {
      CF.targets.emplace_back(optarg);
    } else if (is_op_letter(c)) {
      CF.op = static_cast<char>(c);
    } else if (c == 'V') {
      return parse_result::version;
    } else if (c == 'h') {
      return parse_result::help;
    } else if (!apply_valued(c, optarg, config) && !apply_flag(c)) {
      return parse_result::usage_error;
    }
  }
  // The operation is checked only after the whole loop, so it may come after targets.
  if (!CF.op) return parse_result::no_operation;
  // Only words after "--" are left past optind, e.g. "vorka -R -- -x" makes "-x" a target.
  for (int i = optind; i < argc; i++) CF.targets.emplace_back(argv[i]);
  return parse_result::run;
}

void op_fixup() {
  switch (CF.op) {
    // Under -S, 'c' means clean, so cascade is dropped.
    case 'S': CF.cascade = 0; break;
    case 'R': fixup_remove(); break;
    case 'Q': fixup_query(); break;
    case 'D':
      if (!CF.asdeps && !CF.asexplicit)
        early_exit("database modify requires --asdeps or --asexplicit");
      break;
    default: break;
  }
}
