// The sync operation (-S): installs and upgrades from the repositories, or
// answers one of the question modes.
#include <cstdio>
#include "config/conf.h"
#include "integrity/fetch.h"
#include "integrity/refresh.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/install.h"
#include "transaction/driver.h"
#include "transaction/lock.h"
#include "vorka/ops.h"
#include "vorka/sync.h"

namespace {

// -Sw: fetches the repository packages of t into the cache.
int download_only(const txn& t) {
  pkg_refs fetch;
  for (pkg* p : t.to_install)
    if (!p->repo_name.empty()) fetch.push_back(p);
  if (!fetch.empty() && fetch_jobs(fetch) != 0) {
    std::fprintf(stderr, "error: failed to retrieve files\n");
    return 1;
  }
  std::printf(":: download complete: %s\n", CF.primary_cache.c_str());
  return 0;
}

int nothing_to_do() {
  if (CF.upgrade && CF.targets.empty()) std::printf(":: nothing to do\n");
  else if (!CF.quiet) std::printf(":: there is nothing to do\n");
  return 0;
}

int sync_install() {
  // Any target or -u means there is something to resolve; -y alone only refreshes and returns
  // after it.
  bool work = CF.upgrade || !CF.targets.empty();
  // The lock is taken before the refresh, so a refresh-only run is locked too, while a bare -S
  // with neither -y, -u nor targets takes no lock and returns 0.
  if ((CF.refresh || work) && db_lock() != 0) return 1;
  if (CF.refresh) sync_refresh(0);
  if (!work) return 0;
  sync_load_all();
  localdb_ensure();
  txn t = txn_new();
  sv targets = CF.targets;
  // The last argument is 1 under -u and 0 otherwise.
  if (resolve_install(targets, t, CF.upgrade ? 1 : 0) != 0) return 1;
  if (t.to_install.empty() && t.to_remove.empty()) return nothing_to_do();
  // -Sw stops after resolution, so removals in the transaction are never carried out.
  if (CF.downloadonly) return download_only(t);
  return trans_install(t) != 0 ? 1 : 0;
}

}  // namespace

int op_sync() {
  // The first flag set wins: -Ssc sets both search and clean (op_fixup clears only cascade for
  // -S), so it cleans the cache.
  if (CF.clean) return op_clean();
  if (CF.search) return sync_search();
  if (CF.info) return sync_info();
  if (CF.list) return sync_list();
  if (CF.groups) return sync_groups();
  if (CF.print) return sync_print();
  return sync_install();
}
