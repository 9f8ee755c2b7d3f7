/*
 * Turns the command line into ferlin_args and the global quiet flag, and refuses a run that lacks
 * a database path or a target.
 */
#include <cstdio>
#include <cstring>
#include "ferlin/ferlin.h"

int qmode = 0;

int ferlin_parse(int argc, char** argv, ferlin_args& args) {
  bool have_db = false;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-q") || !std::strcmp(a, "--quiet"))
      qmode = 1;
    else if (!std::strcmp(a, "-d"))
      args.remove = true;
    else if (!std::strcmp(a, "--nocolor"))
      continue;
    else if (!have_db) {
      // The first non-option word is the database. Each later word goes to names if -d came before
      // it, else to files. So "db a -d b" puts a in files and b in names.
      args.db = a;
      have_db = true;
    } else
      (args.remove ? args.names : args.files).push_back(a);
  }
  bool targets = !args.names.empty() || !args.files.empty();
  if (have_db && targets) return 0;
  std::fprintf(stderr, "usage: ferlin [-d] [-q] <db.tar.zst|db.tar.gz|db.tar> <target>...\n");
  return 2;
}
