// Indexes that speed up the resolver's scans without changing their
// results: every lookup yields list positions in ascending order, so the
// first hit is the first hit of the linear scan over the same list.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>
#include "pkgdb/pkg.h"

using positions = std::vector<uint32_t>;
// Keys with list positions, sorted by key and then position: one flat
// array, cheap to build and to drop for tens of thousands of packages.
struct key_map {
  std::vector<std::pair<std::string_view, uint32_t>> items;
};
// Bulk building: add in any order, then sort once.
void key_add(key_map& map, std::string_view key, uint32_t pos);
void key_sort(key_map& map);
// Keeping a sorted map current.
void key_insert(key_map& map, std::string_view key, uint32_t pos);
void key_erase(key_map& map, std::string_view key, uint32_t pos);

// The name part of a dependency expression or provides entry: the text up
// to the first "<", "=" or ">". Empty when the expression has no name.
std::string_view dep_name(std::string_view expr);

// Keys point into the records, which outlive the index.
struct list_index {
  key_map by_name;      // package name
  key_map by_prov;      // name part of each provides entry
  key_map by_group;     // each group (only with IX_GROUPS)
  key_map by_conflict;  // name part of each conflicts expression (only with IX_CONFLICTS)
};

enum { IX_GROUPS = 1, IX_CONFLICTS = 2 };
list_index index_list(const pkg_refs& list, int parts = 0);
list_index index_list(const pkg_list& list, int parts = 0);
// Positions under key in by_name and by_prov, merged, ascending, unique.
positions index_named(const list_index& ix, std::string_view key);
// The positions under key, ascending; empty when none.
positions index_get(const key_map& map, std::string_view key);

// While a scope is alive (one resolution call), lookups in SYNC and LOCAL
// use indexes built on first use; LOCAL and SYNC do not change meanwhile.
// Nested scopes share the outer one. Outside a scope everything scans.
struct resolve_scope {
  resolve_scope();
  ~resolve_scope();
  resolve_scope(const resolve_scope&) = delete;
  resolve_scope& operator=(const resolve_scope&) = delete;
  bool owner;
};
// Null outside a scope or when the list is not loaded.
const list_index* scope_sync_index();
// The same over SYNC with groups, built apart because groups are rarely asked for.
const list_index* scope_group_index();
const list_index* scope_local_index();
