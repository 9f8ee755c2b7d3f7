/*
 * Turns the command line into CF and an exit status. vorka_settings resets the configuration,
 * parses the arguments and loads the chosen configuration file. vorka_main dispatches on CF.op
 * only when vorka_settings returns -1. Help, version and usage errors end before any configuration
 * is read.
 */
#include "vorka/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "config/conf.h"
#include "vorka/early_exit.h"
#include "vorka/options.h"
#include "vorka/ops.h"
#include "vorka/usage.h"

std::string conf_choose(const std::optional<std::string>& given, const char* primary,
                        const char* alternate) {
  if (given) return *given;
  // The alternate is chosen only when the primary is unreadable and the alternate readable; if
  // neither is readable the primary is returned, so the load error names it.
  if (access(primary, R_OK) != 0 && access(alternate, R_OK) == 0) return alternate;
  return primary;
}

int op_dispatch(char op) {
  switch (op) {
    case 'S': return op_sync();
    case 'R': return op_remove();
    case 'U': return op_upgrade_files();
    case 'Q': return op_query();
    case 'T': return op_deps();
    case 'D': return op_dbmod();
    case 'F': return op_files();
    // 2 is the same status a usage error returns.
    default: return 2;
  }
}

namespace {

// The exit status for a command line that ends before any operation.
int finish_early(parse_result r) {
  switch (r) {
    case parse_result::version:
      print_version();
      return 0;
    case parse_result::help:
      print_help(stdout);
      return 0;
    case parse_result::usage_error:
      print_help(stderr);
      return 2;
    // Reached for any non-run result other than version, help and usage_error, since only non-run
    // results arrive here.
    default:
      std::fputs("error: no operation specified (use -h for help)\n", stderr);
      return 2;
  }
}

}  // namespace

int vorka_settings(int argc, char** argv) {
  conf_reset();
  // The root defaults to "/" right after the reset and before the arguments are parsed.
  CF.root = "/";
  // With no arguments at all, the help goes to stderr with status 2.
  if (argc < 2) {
    print_help(stderr);
    return 2;
  }
  std::optional<std::string> given;
  parse_result r = parse_args(argc, argv, given);
  if (r != parse_result::run) return finish_early(r);
  op_fixup();
  std::string path = conf_choose(given);
  // A configuration that cannot be read ends the run through early_exit, with errno's text in the
  // message.
  if (conf_load(path) < 0) early_exit("failed to read config %s (%s)", path.c_str(), std::strerror(errno));
  conf_paths();
  // -1 tells vorka_main to run the operation.
  return -1;
}

int vorka_main(int argc, char** argv) {
  int status = vorka_settings(argc, argv);
  return status >= 0 ? status : op_dispatch(CF.op);
}
