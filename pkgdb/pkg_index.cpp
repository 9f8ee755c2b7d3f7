/*
 * Keeps a map from each name to its first position in an owning list. The index counts as stale
 * when the list's data pointer or length differs from the last rebuild. index_find rebuilds when
 * the index is stale, and once more when a hit no longer carries the name asked for.
 */
#include "pkgdb/pkg_index.h"

namespace {

void rebuild(pkg_index& ix, const pkg_list& list) {
  ix.first.clear();
  ix.first.reserve(list.size());
  // try_emplace keeps the earliest position of a repeated name, which matches a first-match scan.
  for (size_t i = 0; i < list.size(); i++) ix.first.try_emplace(list[i]->name, i);
  ix.data = list.data();
  ix.size = list.size();
  ix.valid = true;
}

bool stale(const pkg_index& ix, const pkg_list& list) {
  return !ix.valid || ix.data != list.data() || ix.size != list.size();
}

// The indexed hit when it still names that record, else null.
pkg* lookup(const pkg_index& ix, const pkg_list& list, std::string_view name, bool* miss) {
  auto it = ix.first.find(name);
  *miss = it == ix.first.end();
  if (*miss) return nullptr;
  pkg* p = list[it->second].get();
  return p->name == name ? p : nullptr;
}

}  // namespace

void index_reset(pkg_index& ix) { ix.valid = false; }

pkg* index_find(pkg_index& ix, const pkg_list& list, std::string_view name) {
  if (stale(ix, list)) rebuild(ix, list);
  bool miss = false;
  if (pkg* p = lookup(ix, list, name, &miss)) return p;
  if (miss) return nullptr;
  rebuild(ix, list);  // a record was renamed or moved in place
  return lookup(ix, list, name, &miss);
}
