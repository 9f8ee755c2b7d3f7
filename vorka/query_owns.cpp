// -Qo: which installed package owns each path.
#include <cstdio>
#include <unordered_map>
#include "config/conf.h"
#include "pkgdb/localdb.h"
#include "vorka/query.h"

namespace {

// Every file path of LOCAL to its first owner in database order;
// directories are left out since they cannot be looked up.
std::unordered_map<std::string_view, const pkg*> owner_index() {
  std::unordered_map<std::string_view, const pkg*> index;
  for (const auto& p : *LOCAL)
    for (const auto& f : p->files)
      if (!f.ends_with('/')) index.emplace(f, p.get());
  return index;
}

}  // namespace

// The root prefix counts only up to a path boundary, so that with root
// "/mnt" the target "/mntx/y" keeps its whole name.
std::string owns_key(std::string_view target, std::string_view root) {
  std::string_view key = target;
  if (root != "/" && !root.empty() && key.starts_with(root)) {
    std::string_view rest = key.substr(root.size());
    if (root.ends_with('/') || rest.empty() || rest.front() == '/') key = rest;
  }
  while (key.starts_with('/')) key.remove_prefix(1);
  return std::string(key);
}

int query_owns() {
  auto index = owner_index();
  for (const auto& t : CF.targets) {
    auto it = index.find(owns_key(t, CF.root));
    if (it == index.end()) {
      std::fprintf(stderr, "error: no package owns %s\n", t.c_str());
      return 1;
    }
    std::printf("%s is owned by %s %s\n", t.c_str(), it->second->name.c_str(),
                it->second->version.c_str());
  }
  return 0;
}
