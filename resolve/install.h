// Install resolution: targets, providers, groups and dependencies into a
// transaction, with conflicts and replacements settled by asking.
#pragma once
#include "core/strlist.h"
#include "resolve/txn.h"

txn txn_new();
// Resolves targets (or, with sysupgrade, upgrades every installed package)
// into t. 0, or -1 after a message was printed. On success to_install is
// in installation order: each package after those of t that satisfy its
// depends.
int resolve_install(const sv& targets, txn& t, int sysupgrade);
// Queues p, a record loaded from a package file (owned by the caller or by
// t.owned), with everything it pulls in. 0 or -1 as above.
int resolve_add_file_pkg(txn& t, pkg* p);
