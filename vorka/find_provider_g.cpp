// Repository lookups of the dependency test: first acceptable package in
// repository order, not the newest.
#include "config/conf.h"
#include "core/version.h"
#include "pkgdb/syncdb.h"
#include "resolve/match.h"
#include "vorka/deps.h"

namespace {

// Only packages whose repository has the Install usage bit count.
bool installable(const pkg& p) { return pkg_usage(p) & USAGE_INSTALL; }

bool name_hit(const dep& d, std::string_view spec, const pkg& p) {
  // A bare name compares names only; a versioned spec is checked against the package's own name
  // and version.
  if (d.op == DEP_ANY) return p.name == d.name;
  return dep_match(spec, p.name, p.version);
}

bool provides_hit(const dep& d, std::string_view spec, const pkg& p) {
  for (const std::string& entry : p.provides) {
    dep e = parse_dep(entry);
    if (e.name != d.name) continue;
    if (d.op == DEP_ANY) return true;
    // An unversioned provides entry never satisfies a versioned spec: "sh" meets "sh" but not
    // "sh>=1".
    if (!e.version.empty() && dep_match(spec, e.name, e.version)) return true;
  }
  return false;
}

}  // namespace

int pkg_usage(const pkg& p) { return repo_usage(p); }

pkg* find_provider_g(std::string_view spec) {
  if (!SYNC) return nullptr;
  dep d = parse_dep(spec);
  // A spec without a name finds nothing.
  if (d.name.empty()) return nullptr;
  // Two passes make a real package of that name, in any repository, win over a provider in an
  // earlier one.
  for (const auto& p : *SYNC)
    if (installable(*p) && name_hit(d, spec, *p)) return p.get();
  for (const auto& p : *SYNC)
    if (installable(*p) && provides_hit(d, spec, *p)) return p.get();
  return nullptr;
}
