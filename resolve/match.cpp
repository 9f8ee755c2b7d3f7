/*
 * Answers dependency questions against the sync packages and the fake packages built from
 * CF.assume_installed. find_provider and sync_find_best walk either the sync index, when
 * scope_sync_index returns one, or all of SYNC. Both keep only packages whose repository usage has
 * the wanted bits, and both keep the newest by vercmp. The fake list FAKES is built lazily and
 * once: dep_satisfied calls build_assume before each check, and resolve_reset clears the list so
 * that the next call converts CF.assume_installed again. The matching helpers prov_match,
 * pkg_satisfies and pkg_dep_hits are pure tests over a single package.
 */
#include "resolve/match.h"
#include "config/conf.h"
#include "core/version.h"
#include "pkgdb/syncdb.h"
#include "resolve/index.h"

namespace {

pkg_list FAKES;         // the assume-installed packages
// Guards build_assume separately from FAKES being empty, so an empty CF.assume_installed is still
// converted only once.
bool fakes_built = false;

bool has_version(const pkg& p) { return !p.version.empty(); }

bool newer(const pkg& a, const pkg& b) { return vercmp(a.version, b.version) > 0; }

// One sync package considered by the name pass of find_provider.
void provider_by_name(std::string_view spec, const dep& d, pkg* s, pkg*& best) {
  // Packages of a repository whose usage lacks the install bit are never offered.
  if (!(repo_usage(*s) & USAGE_INSTALL)) return;
  // A versioned expression goes through dep_match against the package's own name and version; an
  // unversioned one needs only the exact name.
  if (d.op != DEP_ANY ? !dep_match(spec, s->name, s->version, has_version(*s))
                      : s->name != d.name)
    return;
  // Only a strictly newer package replaces the best, so among equal versions the first in sync
  // order stays.
  if (!best || newer(*s, *best)) best = s;
}

bool provides_match(std::string_view spec, const pkg& s) {
  if (!(repo_usage(s) & USAGE_INSTALL)) return false;
  for (const std::string& e : s.provides)
    if (prov_match(spec, e)) return true;
  return false;
}

// Name matches win over provides: the provides index is consulted only when no package of that
// name qualifies, and there the first match is taken, not the newest.
pkg* provider_indexed(const list_index& ix, std::string_view spec, const dep& d) {
  pkg* best = nullptr;
  for (uint32_t i : index_get(ix.by_name, d.name)) provider_by_name(spec, d, (*SYNC)[i].get(), best);
  if (best) return best;
  for (uint32_t i : index_get(ix.by_prov, d.name))
    if (provides_match(spec, *(*SYNC)[i])) return (*SYNC)[i].get();
  return nullptr;
}

// The same two passes as provider_indexed, but over all of SYNC, for when no index exists.
pkg* provider_scan(std::string_view spec, const dep& d) {
  pkg* best = nullptr;
  for (const auto& s : *SYNC) provider_by_name(spec, d, s.get(), best);
  if (best) return best;
  for (const auto& s : *SYNC)
    if (provides_match(spec, *s)) return s.get();
  return nullptr;
}

void best_of_name(pkg* s, std::string_view name, int mask, pkg*& best) {
  if (s->name != name || !(repo_usage(*s) & mask)) return;
  if (!best || newer(*s, *best)) best = s;
}

// "foo=2" gives a package foo at version 2, while a bare "foo" parses as DEP_ANY and gets version
// "1". The added provides entry "name=version" lets versioned expressions match the fake through
// prov_match too.
std::unique_ptr<pkg> fake_pkg(const std::string& arg) {
  dep d = parse_dep(arg);
  auto p = pkg_new();
  p->name = d.name.empty() ? arg : d.name;
  p->version = d.op != DEP_ANY ? d.version : "1";
  p->provides.push_back(p->name + "=" + p->version);
  return p;
}

}  // namespace

int repo_usage(const pkg& p) {
  // A repo_index outside CF.repos gets every usage bit.
  if (p.repo_index < 0 || static_cast<size_t>(p.repo_index) >= CF.repos.size()) return USAGE_ALL;
  return CF.repos[p.repo_index].usage;
}

int ignored(const pkg& p) {
  if (sv_has(CF.ignorepkg, p.name)) return 1;
  for (const std::string& g : p.groups)
    if (sv_has(CF.ignoregroup, g)) return 1;
  return 0;
}

int prov_match(std::string_view spec, std::string_view entry) {
  std::string_view name = dep_name(spec);
  // The names must agree exactly, and an expression with no name matches nothing.
  if (name.empty() || dep_name(entry) != name) return 0;
  dep d = parse_dep(spec);
  if (d.op == DEP_ANY) return 1;
  dep e = parse_dep(entry);
  // An unversioned entry cannot meet a versioned expression: for "foo>=2", entry "foo" fails,
  // while "foo=3" passes because vercmp("3","2") is positive.
  if (e.op == DEP_ANY) return 0;
  return dep_op_holds(d.op, vercmp(e.version, d.version));
}

int pkg_satisfies(std::string_view spec, const pkg& p) {
  std::string_view name = dep_name(spec);
  if (name.empty()) return 0;
  if (name == p.name && dep_match(spec, p.name, p.version, has_version(p))) return 1;
  for (const std::string& e : p.provides)
    if (prov_match(spec, e)) return 1;
  return 0;
}

int pkg_dep_hits(std::string_view spec, const pkg& p) {
  std::string_view name = dep_name(spec);
  if (name.empty()) return 0;
  if (name == p.name && dep_match(spec, p.name, p.version, has_version(p))) return 1;
  if (name.size() != spec.size()) return 0;  // versioned: provides never hit
  // Only a textually equal entry counts, so "foo" hits the entry "foo" but not "foo=1".
  for (const std::string& e : p.provides)
    if (e == spec) return 1;
  return 0;
}

void build_assume() {
  if (fakes_built) return;
  fakes_built = true;
  for (const std::string& arg : CF.assume_installed) FAKES.push_back(fake_pkg(arg));
}

const pkg_list& assume_pkgs() { return FAKES; }

void resolve_reset() {
  FAKES.clear();
  fakes_built = false;
}

pkg* sync_find_best(std::string_view name, int mask) {
  if (!SYNC) return nullptr;
  pkg* best = nullptr;
  if (const list_index* ix = scope_sync_index()) {
    // Index entries are only candidates, so best_of_name still checks the exact name and the mask.
    for (uint32_t i : index_get(ix->by_name, name)) best_of_name((*SYNC)[i].get(), name, mask, best);
  } else {
    for (const auto& s : *SYNC) best_of_name(s.get(), name, mask, best);
  }
  return best;
}

pkg* find_provider(std::string_view spec) {
  if (!SYNC) return nullptr;
  dep d = parse_dep(spec);
  if (d.name.empty()) return nullptr;
  if (const list_index* ix = scope_sync_index()) return provider_indexed(*ix, spec, d);
  return provider_scan(spec, d);
}

int dep_satisfied(std::string_view spec, const pkg_list* pkgs, const sv* names) {
  // names is searched for the exact spec text without parsing, so "foo" in names does not satisfy
  // "foo>=1".
  if (names && sv_has(*names, spec)) return 1;
  build_assume();
  for (const auto& f : FAKES)
    if (pkg_satisfies(spec, *f)) return 1;
  if (pkgs)
    for (const auto& p : *pkgs)
      if (pkg_satisfies(spec, *p)) return 1;
  return 0;
}
