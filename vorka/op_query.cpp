// The query operation (-Q): questions about installed packages and
// package files; nothing is ever written.
#include <cstdio>
#include "config/conf.h"
#include "pkgdb/localdb.h"
#include "pkgdb/pkgfile.h"
#include "pkgdb/syncdb.h"
#include "vorka/ops.h"
#include "vorka/print_info.h"
#include "vorka/query.h"

int query_file() {
  for (const auto& t : CF.targets) {
    // The first unreadable file ends the query with status 1; files before it were already
    // printed.
    auto p = pkg_load_file(t, 0);
    if (!p) {
      std::fprintf(stderr, "error: cannot read %s\n", t.c_str());
      return 1;
    }
    print_info(*p);
  }
  return 0;
}

int query_groups() {
  // With no targets every group of every installed package is printed, one "group package" line
  // per pair, e.g. "g1 foo".
  for (const auto& p : *LOCAL)
    for (const auto& g : p->groups)
      if (CF.targets.empty() || sv_has(CF.targets, g))
        std::printf("%s %s\n", g.c_str(), p->name.c_str());
  return 0;
}

int op_query() {
  localdb_load();
  // Sync databases are loaded only for the foreign and native filters.
  if (CF.foreign || CF.native) sync_load_all();
  // The first set mode in this order runs; with none, the installed packages are listed.
  if (CF.owns) return query_owns();
  if (CF.file) return query_file();
  if (CF.groups) return query_groups();
  if (CF.check) return query_check();
  return query_list();
}
