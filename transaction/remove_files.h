// Taking the recorded paths of an installed package off the disk.
#pragma once
#include "core/strlist.h"
#include "pkgdb/pkg.h"
#include "transaction/owners.h"

// Deletes p's files (modified backup files become ".vorkasave" copies) and
// then its directories deepest first, only those left empty. Paths that a
// package in others also records are left in place.
void remove_pkg_files(const pkg& p, const owner_index& others);
// The same for some of p's paths: the files of p's old version that its
// new version no longer ships, judged by p's backup list and MTREE text.
void remove_paths(const pkg& p, const sv& paths, const owner_index& others);
