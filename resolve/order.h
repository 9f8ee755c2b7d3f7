// Installation order of a resolved transaction.
#pragma once
#include "resolve/txn.h"

// Reorders t.to_install so that every package follows the packages of t
// that satisfy its depends. Packages no dependency orders keep their
// order, and the members of a dependency cycle keep their order among
// themselves.
void txn_order(txn& t);
