// Removal resolution: targets, cascade and recursive passes, the check of
// what stays installed, and HoldPkg.
#pragma once
#include "core/strlist.h"
#include "resolve/txn.h"

// Fills t.to_remove from targets. 0, or -1 after a message was printed.
int resolve_remove(const sv& targets, txn& t);
