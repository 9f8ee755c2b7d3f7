// The dependency test (-T): prints each target that neither the installed
// packages nor any repository can satisfy.
#include <cstdio>
#include "config/conf.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/match.h"
#include "vorka/deps.h"
#include "vorka/ops.h"

int op_deps() {
  localdb_ensure();
  sync_load_all();
  int status = 0;
  for (const std::string& t : CF.targets) {
    if (dep_satisfied(t, &*LOCAL, nullptr) || find_provider_g(t)) continue;
    std::printf("%s\n", t.c_str());
    status = 127;
  }
  return status;
}
