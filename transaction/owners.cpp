/*
 * Counts, per recorded path, how many indexed packages list it. Removal only asks whether a path
 * is present. owners_add and owners_drop must be applied once each per package for the counts to
 * stay right, and owners_of_local seeds the index with every installed package except those
 * leaving.
 */
#include "transaction/owners.h"

#include <algorithm>

#include "pkgdb/localdb.h"

void owners_add(owner_index& ix, const pkg& p) {
  for (const std::string& f : p.files) {
    auto it = ix.count.find(f);
    if (it == ix.count.end()) ix.count.emplace(f, 1);
    else it->second++;
  }
}

void owners_drop(owner_index& ix, const pkg& p) {
  for (const std::string& f : p.files) {
    auto it = ix.count.find(f);
    // Erasing at zero matters because owners_has tests presence only; a path not in the index is
    // ignored.
    if (it != ix.count.end() && --it->second <= 0) ix.count.erase(it);
  }
}

owner_index owners_of_local(const pkg_refs& leaving) {
  owner_index ix;
  if (!LOCAL) return ix;
  for (const std::unique_ptr<pkg>& l : *LOCAL)
    if (std::find(leaving.begin(), leaving.end(), l.get()) == leaving.end()) owners_add(ix, *l);
  return ix;
}

int owners_has(const owner_index& ix, std::string_view path) {
  return ix.count.find(path) != ix.count.end() ? 1 : 0;
}
