// The remove operation (-R).
#include <cstdio>
#include "config/conf.h"
#include "core/diag.h"
#include "pkgdb/localdb.h"
#include "resolve/install.h"
#include "resolve/remove.h"
#include "transaction/driver.h"
#include "transaction/lock.h"
#include "vorka/ops.h"

int op_remove() {
  // The transaction is created before any check.
  txn t = txn_new();
  // Empty targets are fatal before the lock is taken.
  if (CF.targets.empty()) die("no targets specified");
  if (db_lock() != 0) return 1;
  localdb_ensure();
  if (resolve_remove(CF.targets, t) != 0) return 1;
  // Resolution can leave nothing to remove, which is reported with status 0 and no transaction.
  if (t.to_remove.empty()) {
    std::printf(":: there is nothing to do\n");
    return 0;
  }
  // Any nonzero result of trans_remove becomes status 1.
  return trans_remove(t) != 0 ? 1 : 0;
}
