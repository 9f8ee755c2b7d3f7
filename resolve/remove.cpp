/*
 * Builds the removal list of a transaction. Targets are looked up in LOCAL first. Unless CF.nodeps
 * is positive, the cascade pass then adds installed packages whose depends hit a chosen one, and
 * the recursive pass adds reason-1 packages that no remaining package depends on. check_staying
 * then refuses if a package that stays depends on a removed one. The removal struct mirrors
 * t.to_remove with lookup sets, and choose is the one path that feeds both, so they stay in step.
 * hold_check runs last and marks every listed package ACT_REMOVE.
 */
#include "resolve/remove.h"
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include "config/conf.h"
#include "core/diag.h"
#include "core/text.h"
#include "core/version.h"
#include "pkgdb/localdb.h"
#include "resolve/index.h"
#include "resolve/match.h"

namespace {

// The packages chosen for removal, looked up by what a dependency can hit:
// their names and the whole text of their provides entries.
struct removal {
  txn& t;
  std::unordered_set<const pkg*> chosen;
  // Keys are views into the chosen packages' own name strings, so those records must outlive r.
  std::unordered_multimap<std::string_view, const pkg*> by_name;
  // Whole provides entries as written, versions included, matching what pkg_dep_hits compares.
  std::unordered_set<std::string_view> provided;
};

// Records p as chosen; 0 if it already was.
int note(removal& r, const pkg* p) {
  // The chosen set also removes duplicates: a target named twice, or one already in t.to_remove,
  // is recorded and queued once.
  if (!r.chosen.insert(p).second) return 0;
  r.by_name.emplace(p->name, p);
  for (const std::string& e : p->provides) r.provided.insert(e);
  return 1;
}

void choose(removal& r, pkg* p) {
  if (note(r, p)) r.t.to_remove.push_back(p);
}

// 1 if spec hits any chosen package (pkg_dep_hits against each of them).
bool hits_chosen(const removal& r, std::string_view spec) {
  std::string_view name = dep_name(spec);
  if (name.empty()) return false;
  auto [a, b] = r.by_name.equal_range(name);
  for (auto it = a; it != b; ++it)
    if (pkg_dep_hits(spec, *it->second)) return true;
  // An unversioned spec can also hit a chosen package through a provides entry of exactly the same
  // text; a versioned spec hits only through names.
  return name.size() == spec.size() && r.provided.count(spec);
}

bool any_hit(const sv& specs, const pkg& p) {
  return std::any_of(specs.begin(), specs.end(),
                     [&](const std::string& s) { return pkg_dep_hits(s, p); });
}

pkg* target_pkg(const std::string& target) {
  // An exact installed name wins; otherwise the first package in LOCAL order that satisfies the
  // target, by version or through provides, is taken.
  if (pkg* p = local_find(target)) return p;
  for (const auto& l : *LOCAL)
    if (pkg_satisfies(target, *l)) return l.get();
  return nullptr;
}

int add_targets(removal& r, const sv& targets) {
  for (const std::string& target : targets) {
    pkg* p = target_pkg(target);
    // One unknown target ends the resolution; targets chosen before it remain in t.to_remove.
    if (!p) {
      std::fprintf(stderr, "error: target not found: %s\n", target.c_str());
      return -1;
    }
    choose(r, p);
  }
  return 0;
}

void cascade(removal& r) {
  // Full passes over LOCAL repeat until one adds nothing, since each new choice can make further
  // depends hit. The loop ends because a package is chosen at most once.
  for (bool added = true; added;) {
    added = false;
    for (const auto& l : *LOCAL) {
      if (r.chosen.count(l.get())) continue;
      if (std::any_of(l->depends.begin(), l->depends.end(),
                      [&](const std::string& s) { return hits_chosen(r, s); })) {
        choose(r, l.get());
        added = true;
      }
    }
  }
}

// Installed packages whose expressions in field might hit p, in LOCAL
// order: those with an expression named after p or one of its provides.
struct reverse_index {
  key_map depends, optdepends;
};

reverse_index index_reverse() {
  reverse_index ix;
  for (uint32_t i = 0; i < LOCAL->size(); i++) {
    const pkg& m = *(*LOCAL)[i];
    for (const std::string& s : m.depends) key_add(ix.depends, dep_name(s), i);
    for (const std::string& s : m.optdepends) key_add(ix.optdepends, dep_name(s), i);
  }
  key_sort(ix.depends);
  key_sort(ix.optdepends);
  return ix;
}

positions dependents(const key_map& map, const pkg& p) {
  // Provides entries are looked up as whole text, as in pkg_dep_hits. Since keys are bare
  // dependency names, a versioned entry such as "foo=1" finds nothing.
  positions out = index_get(map, p.name);
  for (const std::string& e : p.provides) {
    positions more = index_get(map, e);
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  // Sorting and deduplicating checks a user listed under both the name and a provides entry only
  // once, in LOCAL order.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool needed(const removal& r, const reverse_index& ix, const pkg* l) {
  for (uint32_t i : dependents(ix.depends, *l)) {
    const pkg* m = (*LOCAL)[i].get();
    // A package never keeps itself, and packages already chosen no longer count as users.
    if (m != l && !r.chosen.count(m) && any_hit(m->depends, *l)) return true;
  }
  return false;
}

void recursive(removal& r, const reverse_index& ix) {
  for (bool added = true; added;) {
    added = false;
    for (const auto& l : *LOCAL) {
      // Only packages installed with reason 1 and not in HoldPkg are candidates, and later passes
      // pick up packages freed by earlier choices.
      if (r.chosen.count(l.get()) || l->reason != 1 || sv_has(CF.holdpkg, l->name)) continue;
      if (needed(r, ix, l.get())) continue;
      choose(r, l.get());
      added = true;
    }
  }
}

// Refuses to break what stays installed; warns about optional users.
int check_staying(const removal& r, const reverse_index& ix) {
  for (size_t k = 0; k < r.t.to_remove.size(); k++) {
    const pkg& rm = *r.t.to_remove[k];
    positions users = dependents(ix.depends, rm);
    positions opt = dependents(ix.optdepends, rm);
    users.insert(users.end(), opt.begin(), opt.end());
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    for (uint32_t i : users) {
      const pkg& m = *(*LOCAL)[i];
      if (&m == &rm || r.chosen.count(&m)) continue;
      // The first required user ends the whole check with -1; optional users only warn, and not at
      // all with CF.skipopt.
      if (any_hit(m.depends, rm)) {
        std::fprintf(stderr, "error: failed to prepare transaction (cannot remove %s, required by %s)\n",
                     rm.name.c_str(), m.name.c_str());
        return -1;
      }
      if (!CF.skipopt && any_hit(m.optdepends, rm))
        std::printf("warning: %s is optionally required by %s\n", rm.name.c_str(), m.name.c_str());
    }
  }
  return 0;
}

int hold_check(txn& t) {
  for (pkg* p : t.to_remove) {
    p->action = ACT_REMOVE;
    if (!sv_has(CF.holdpkg, p->name)) continue;
    // The default answer is 0; a yes keeps the package in the list and moves on to the next one.
    if (ask(xasprintf("%s is designated as a HoldPkg. Remove anyway?", p->name.c_str()), 0)) continue;
    std::fprintf(stderr, "error: aborting (HoldPkg %s)\n", p->name.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int resolve_remove(const sv& targets, txn& t) {
  // LOCAL must be loaded before targets are looked up.
  localdb_ensure();
  removal r{t, {}, {}, {}};
  for (const pkg* p : t.to_remove) note(r, p);
  if (add_targets(r, targets) < 0) return -1;
  // A positive CF.nodeps skips every dependency pass and check, leaving only target lookup and
  // HoldPkg.
  if (CF.nodeps <= 0) {
    if (CF.cascade) cascade(r);
    // Built from all of LOCAL, not from the chosen set, so building it after cascade changes
    // nothing in it.
    reverse_index ix = index_reverse();
    if (CF.recursive) recursive(r, ix);
    if (check_staying(r, ix) < 0) return -1;
  }
  return hold_check(t);
}
