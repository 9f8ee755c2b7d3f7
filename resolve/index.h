// Indexes that speed up the resolver's scans without changing their
// results: every lookup yields list positions in ascending order, so the
// first hit is the first hit of the linear scan over the same list.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "pkgdb/pkg.h"

using positions = std::vector<uint32_t>;
using key_map = std::unordered_map<std::string_view, positions>;

// The name part of a dependency expression or provides entry: the text up
// to the first "<", "=" or ">". Empty when the expression has no name.
std::string_view dep_name(std::string_view expr);

// Keys point into the records, which outlive the index.
struct list_index {
  key_map by_name;      // package name
  key_map by_prov;      // name part of each provides entry
  key_map by_group;     // each group
  key_map by_conflict;  // name part of each conflicts expression
};

list_index index_list(const pkg_refs& list);
list_index index_list(const pkg_list& list);
// Positions under key in by_name and by_prov, merged, ascending, unique.
positions index_named(const list_index& ix, std::string_view key);
// The positions under key, or an empty list.
const positions& index_get(const key_map& map, std::string_view key);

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
const list_index* scope_local_index();
