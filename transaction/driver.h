// Carrying out a resolved transaction: checks, confirmation, hooks,
// removals, installations and the library cache.
#pragma once
#include "resolve/txn.h"

// Installs t.to_install after removing t.to_remove: 0 (also when nothing
// was to be done, and in download-only mode), or -1 after a reported
// failure. Packages committed before a failure stay.
int trans_install(txn& t);
// Removes t.to_remove (t.to_install must be empty): 0 or -1 as above.
int trans_remove(txn& t);
// Prints the package list with sizes and asks to proceed; a "n" answer
// ends the process with status 0.
void trans_summary(const txn& t);
