// Which installed packages record a path: counts per root-relative path.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include "pkgdb/pkg.h"

// Keys are copies: records may be replaced while the index lives.
struct owner_index {
  struct hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, hash, std::equal_to<>> count;
};

void owners_add(owner_index& ix, const pkg& p);
void owners_drop(owner_index& ix, const pkg& p);
// The index of every installed package that is not in leaving.
owner_index owners_of_local(const pkg_refs& leaving);
// 1 when some indexed package records path.
int owners_has(const owner_index& ix, std::string_view path);
