// A transaction: what to install and what to remove.
#pragma once
#include "pkgdb/pkg.h"

struct txn {
  pkg_refs to_install;  // borrowed, in installation order
  pkg_refs to_remove;   // borrowed records of LOCAL, in the order chosen
  pkg_list owned;       // records nobody else holds (package files, placeholders)
};
