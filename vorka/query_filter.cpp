/*
 * filters_build gathers, only for the flags that need them, the names of repository packages and a
 * map from dependency names to their dependents. filters_keep then tests one installed package
 * against the CF flags using that data. A null SYNC or LOCAL leaves the matching part empty.
 */
#include "vorka/query.h"
#include "config/conf.h"
#include "core/version.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"

namespace {

// Only two distinct dependents are kept: dependents A, A, B give (A, B), because a repeated
// dependent does not fill the second slot.
void note_requirer(query_filters& f, std::string name, const pkg* by) {
  auto& slot = f.required_by[std::move(name)];
  if (!slot.first)
    slot.first = by;
  else if (!slot.second && slot.first != by)
    slot.second = by;
}

// 1 when some installed package other than p names p, or one of p's
// provides taken whole, in its depends.
int required_by_other(const query_filters& f, const pkg& p) {
  auto other = [&](std::string_view name) {
    auto it = f.required_by.find(std::string(name));
    if (it == f.required_by.end()) return false;
    const auto& [a, b] = it->second;
    // With two distinct slots, p filling one still leaves the other to reveal another dependent.
    return (a && a != &p) || (b && b != &p);
  };
  if (other(p.name)) return 1;
  for (const auto& prov : p.provides)
    if (other(prov)) return 1;
  return 0;
}

}  // namespace

query_filters filters_build() {
  query_filters f;
  if ((CF.foreign || CF.native) && SYNC)
    for (const auto& s : *SYNC) f.sync_names.insert(s->name);
  if (CF.unrequired && LOCAL)
    for (const auto& a : *LOCAL)
      for (const auto& d : a->depends) note_requirer(f, parse_dep(d).name, a.get());
  return f;
}

int filters_keep(const query_filters& f, const pkg& p) {
  // -e together with -d keeps nothing.
  if (CF.explicit_ && (CF.deps || p.reason != 0)) return 0;
  if (CF.deps && p.reason == 0) return 0;
  if (CF.foreign || CF.native) {
    bool in_sync = f.sync_names.count(p.name) > 0;
    // -m together with -n keeps nothing.
    if (CF.foreign && (CF.native || in_sync)) return 0;
    if (CF.native && !in_sync) return 0;
  }
  // Only reason 1 passes, so -t alone behaves like -dt.
  if (CF.unrequired && (p.reason != 1 || required_by_other(f, p))) return 0;
  return 1;
}
