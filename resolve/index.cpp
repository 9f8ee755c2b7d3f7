/*
 * Builds sorted arrays of (key, position) pairs over a package list and answers lookups by binary
 * search. build feeds every record to add_record and sorts each map once; key_insert and key_erase
 * keep a map sorted while its list changes. A resolve_scope holds indexes of SYNC and LOCAL in the
 * file-level active state. Each index is built on first use, at most once per scope, and all are
 * dropped when the outermost scope ends.
 */
#include "resolve/index.h"
#include <algorithm>
#include <memory>
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"

// Example: "glibc>=2.31" gives "glibc", and text with no operator is entirely name.
std::string_view dep_name(std::string_view expr) {
  return expr.substr(0, std::min(expr.find_first_of("<=>"), expr.size()));
}

namespace {

using key_item = std::pair<std::string_view, uint32_t>;

void add_record(list_index& ix, const pkg& p, uint32_t pos, int parts) {
  key_add(ix.by_name, p.name, pos);
  for (const std::string& e : p.provides) key_add(ix.by_prov, dep_name(e), pos);
  if (parts & IX_GROUPS)
    for (const std::string& g : p.groups) key_add(ix.by_group, g, pos);
  if (parts & IX_CONFLICTS)
    for (const std::string& c : p.conflicts) key_add(ix.by_conflict, dep_name(c), pos);
}

template <class List>
list_index build(const List& list, int parts) {
  list_index ix;
  ix.by_name.items.reserve(list.size());
  ix.by_prov.items.reserve(list.size());
  for (size_t i = 0; i < list.size(); i++)
    add_record(ix, *list[i], static_cast<uint32_t>(i), parts);
  // Sorting by key and then by position makes each key's positions ascending. unique drops
  // repeats, such as two provides entries of one record with the same name part.
  for (key_map* m : {&ix.by_name, &ix.by_prov, &ix.by_group, &ix.by_conflict}) key_sort(*m);
  return ix;
}

struct scope_state {
  std::unique_ptr<list_index> sync, sync_groups, local;
};
std::unique_ptr<scope_state> active;

}  // namespace

list_index index_list(const pkg_refs& list, int parts) { return build(list, parts); }
list_index index_list(const pkg_list& list, int parts) { return build(list, parts); }

void key_add(key_map& map, std::string_view key, uint32_t pos) { map.items.emplace_back(key, pos); }

void key_sort(key_map& map) {
  std::sort(map.items.begin(), map.items.end());
  map.items.erase(std::unique(map.items.begin(), map.items.end()), map.items.end());
}

void key_insert(key_map& map, std::string_view key, uint32_t pos) {
  key_item item{key, pos};
  auto at = std::lower_bound(map.items.begin(), map.items.end(), item);
  // An item that is already there is not added again, so the map stays as free of duplicates as
  // key_sort left it.
  if (at == map.items.end() || *at != item) map.items.insert(at, item);
}

void key_erase(key_map& map, std::string_view key, uint32_t pos) {
  key_item item{key, pos};
  auto at = std::lower_bound(map.items.begin(), map.items.end(), item);
  if (at != map.items.end() && *at == item) map.items.erase(at);
}

positions index_get(const key_map& map, std::string_view key) {
  // Position 0 is the smallest, so lower_bound lands on the first item of key.
  auto lo = std::lower_bound(map.items.begin(), map.items.end(), key_item{key, 0});
  positions out;
  for (; lo != map.items.end() && lo->first == key; ++lo) out.push_back(lo->second);
  return out;
}

positions index_named(const list_index& ix, std::string_view key) {
  positions a = index_get(ix.by_name, key);
  positions b = index_get(ix.by_prov, key);
  positions out;
  out.reserve(a.size() + b.size());
  // Both inputs are ascending and unique, so the union is too: [2,5] and [5,7] give [2,5,7].
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Only the outermost scope creates the state; an inner scope finds active set and leaves it alone.
resolve_scope::resolve_scope() : owner(active == nullptr) {
  if (owner) active = std::make_unique<scope_state>();
}

resolve_scope::~resolve_scope() {
  if (!owner) return;
  active.reset();
}

const list_index* scope_sync_index() {
  if (!active || !SYNC) return nullptr;
  if (!active->sync) active->sync = std::make_unique<list_index>(build(*SYNC, 0));
  return active->sync.get();
}

const list_index* scope_group_index() {
  if (!active || !SYNC) return nullptr;
  if (!active->sync_groups)
    active->sync_groups = std::make_unique<list_index>(build(*SYNC, IX_GROUPS));
  return active->sync_groups.get();
}

const list_index* scope_local_index() {
  if (!active || !LOCAL) return nullptr;
  if (!active->local) active->local = std::make_unique<list_index>(build(*LOCAL, IX_CONFLICTS));
  return active->local.get();
}
