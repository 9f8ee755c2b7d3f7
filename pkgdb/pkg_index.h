// A name index over an owning package list, for the first-match lookups of
// LOCAL and SYNC. It rebuilds itself whenever the list was changed behind
// its back (another length or storage), and after reset().
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include "pkgdb/pkg.h"

struct pkg_index {
  struct hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, size_t, hash, std::equal_to<>> first;  // name -> position
  const void* data = nullptr;
  size_t size = 0;
  bool valid = false;
};

void index_reset(pkg_index& ix);
// The first record of list named name, or null.
pkg* index_find(pkg_index& ix, const pkg_list& list, std::string_view name);
