/*
 * Resolves install targets, or a system upgrade, into a transaction. visit marks one package as a
 * new install or an upgrade and queues it. It then follows the package's dependencies through
 * visit_spec, checks conflicts in both directions and offers replacements. visit_spec decides
 * whether a spec is already met, or which queued, sync or group package meets it. The transaction
 * is ordered only when resolution succeeds.
 */
#include "resolve/install.h"
#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include "config/conf.h"
#include "core/diag.h"
#include "core/text.h"
#include "core/version.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/index.h"
#include "resolve/match.h"
#include "resolve/order.h"

namespace {

// One resolution call: the transaction, and what is known about it.
struct resolve_ctx {
  txn& t;
  int sysupgrade = 0;
  list_index queued_ix;  // over t.to_install, kept current
  std::unordered_set<const pkg*> queued, removing;
};

resolve_ctx ctx_new(txn& t, int sysupgrade) {
  // The index covers the packages already in the transaction when resolution starts, so they can
  // count as satisfiers.
  resolve_ctx c{t, sysupgrade, index_list(t.to_install), {}, {}};
  c.queued.insert(t.to_install.begin(), t.to_install.end());
  c.removing.insert(t.to_remove.begin(), t.to_remove.end());
  return c;
}

void queue_keys(resolve_ctx& c, const pkg& p, uint32_t pos, bool add) {
  // key_insert and key_erase share one signature, so one loop serves both directions.
  auto apply = add ? key_insert : key_erase;
  apply(c.queued_ix.by_name, p.name, pos);
  for (const std::string& e : p.provides) apply(c.queued_ix.by_prov, dep_name(e), pos);
}

void queue_append(resolve_ctx& c, pkg* p) {
  c.t.to_install.push_back(p);
  c.queued.insert(p);
  queue_keys(c, *p, static_cast<uint32_t>(c.t.to_install.size() - 1), true);
}

void queue_exchange(resolve_ctx& c, uint32_t pos, pkg* p) {
  pkg* old = c.t.to_install[pos];
  // The old package's keys leave before the new ones enter, and the slot keeps its place in
  // to_install.
  queue_keys(c, *old, pos, false);
  c.queued.erase(old);
  c.t.to_install[pos] = p;
  c.queued.insert(p);
  queue_keys(c, *p, pos, true);
}

void remove_append(resolve_ctx& c, pkg* p) {
  c.t.to_remove.push_back(p);
  c.removing.insert(p);
}

// The first queued package other than self that satisfies spec.
pkg* queued_satisfier(const resolve_ctx& c, std::string_view spec, const pkg* self) {
  // Positions come in ascending order, so the first satisfier in to_install order wins; self is
  // skipped so that p's own conflicts never match p.
  for (uint32_t i : index_named(c.queued_ix, dep_name(spec))) {
    pkg* q = c.t.to_install[i];
    if (q != self && pkg_satisfies(spec, *q)) return q;
  }
  return nullptr;
}

// Installed packages that could satisfy spec, in LOCAL order.
positions local_named(std::string_view name) {
  if (const list_index* ix = scope_local_index()) return index_named(*ix, name);
  // Without a scope index, every installed position is returned, and the caller's pkg_satisfies
  // test does the filtering.
  positions all(LOCAL->size());
  for (uint32_t i = 0; i < all.size(); i++) all[i] = i;
  return all;
}

bool installed_satisfies(const resolve_ctx& c, std::string_view spec) {
  for (uint32_t i : local_named(dep_name(spec))) {
    const pkg* l = (*LOCAL)[i].get();
    if (!c.removing.count(l) && pkg_satisfies(spec, *l)) return true;
  }
  return false;
}

bool assumed(std::string_view spec) {
  // Any assume_pkgs record that satisfies spec counts as present, so nothing is queued for it.
  for (const auto& f : assume_pkgs())
    if (pkg_satisfies(spec, *f)) return true;
  return false;
}

int visit(resolve_ctx& c, pkg* p, int expl, int in_place, bool check_ignore = true);
int visit_spec(resolve_ctx& c, const std::string& spec, int expl);

// Step of visit: the ignore test. 1 go on, 0 skipped, -1 failed.
int ignore_test(pkg* p, int expl) {
  if (!ignored(*p)) return 1;
  // An ignored package that comes in as a dependency fails the resolution; only explicit targets
  // get the question, which defaults to no.
  if (!expl) {
    std::fprintf(stderr,
                 "error: failed to prepare transaction (%s is in IgnorePkg/IgnoreGroup, target "
                 "it explicitly)\n",
                 p->name.c_str());
    return -1;
  }
  if (ask(xasprintf("package %s is ignored. Install anyway?", p->name.c_str()), 0)) return 1;
  std::fprintf(CF.quiet ? stderr : stdout, "warning: %s skipped\n", p->name.c_str());
  return 0;
}

void set_reason(pkg* p, int fallback) {
  // CF.asdeps wins over CF.asexplicit; with neither set, the fallback stands, for example 1 for a
  // new dependency.
  p->reason = CF.asdeps ? 1 : CF.asexplicit ? 0 : fallback;
}

// Marks p as replacing the installed l. 0 when p is not to be queued.
int mark_upgrade(const resolve_ctx& c, pkg* p, pkg* l, int expl) {
  // In a system upgrade only a newer candidate (d > 0) is queued, and the others are skipped
  // silently. Otherwise equal or older versions are queued as well, unless CF.needed makes them
  // skip with a warning.
  int d = vercmp(p->version, l->version);
  if (c.sysupgrade && d <= 0) return 0;
  if (!c.sysupgrade && CF.needed && d <= 0) {
    std::printf("warning: %s-%s is up to date -- skipping\n", p->name.c_str(), l->version.c_str());
    return 0;
  }
  p->action = ACT_UPGRADE;
  p->old_version = l->version;
  p->old_pkg = l;
  if (expl) p->dep_only = 0;
  // The reason carries over from the installed record, so an installed dependency named as a
  // target stays a dependency unless CF.asexplicit is set.
  set_reason(p, l->reason);
  return 1;
}

void mark_new(pkg* p, int expl) {
  p->action = ACT_INSTALL;
  p->old_version.clear();
  p->old_pkg = nullptr;
  // replacements reads dep_only to decide whether replacing something makes the package explicit.
  p->dep_only = expl ? 0 : 1;
  set_reason(p, expl ? 0 : 1);
}

int ask_remove(resolve_ctx& c, const pkg& a, const pkg& b, pkg* victim) {
  std::string q = xasprintf("%s and %s are in conflict. Remove %s?", a.name.c_str(),
                            b.name.c_str(), victim->name.c_str());
  // The default answer is no. On yes the victim joins to_remove, so it is spared from later
  // conflict checks and no longer satisfies dependencies.
  if (!ask(q, 0)) return 0;
  remove_append(c, victim);
  return 1;
}

bool spared(const resolve_ctx& c, const pkg* p, const pkg* i) {
  // Neither the record an upgrade replaces nor anything already being removed counts as a
  // conflict.
  return i == p->old_pkg || c.removing.count(i);
}

// Conflicts that packages queued before p declare against p. They were
// checked before p was queued, so this is the only place their conflict
// with p can be seen; without it both would be installed together.
int queued_conflicts(const resolve_ctx& c, const pkg* p) {
  // This scans to_install linearly, because queued_ix keys packages by name and provides, not by
  // what they conflict with.
  for (const pkg* q : c.t.to_install) {
    if (q == p) continue;
    for (const std::string& expr : q->conflicts) {
      if (!pkg_satisfies(expr, *p)) continue;
      std::fprintf(stderr, "error: failed to prepare transaction (%s and %s are in conflict)\n",
                   q->name.c_str(), p->name.c_str());
      return -1;
    }
  }
  return 0;
}

// Conflicts that p declares, against queued and installed packages.
int own_conflicts(resolve_ctx& c, pkg* p) {
  for (const std::string& expr : p->conflicts) {
    // A queued package that matches one of p's conflicts is a hard error, with no offer to drop
    // it.
    if (pkg* q = queued_satisfier(c, expr, p)) {
      std::fprintf(stderr, "error: failed to prepare transaction (%s and %s are in conflict)\n",
                   p->name.c_str(), q->name.c_str());
      return -1;
    }
    for (uint32_t pos : local_named(dep_name(expr))) {
      pkg* i = (*LOCAL)[pos].get();
      if (spared(c, p, i) || !pkg_satisfies(expr, *i)) continue;
      // Each matching installed package is offered for removal, and refusing any one of them fails
      // the resolution.
      if (!ask_remove(c, *p, *i, i)) return -1;
    }
  }
  return queued_conflicts(c, p);
}

// Installed packages whose conflicts might name p, in LOCAL order.
positions conflicting_with(const pkg& p) {
  const list_index* ix = scope_local_index();
  // Without an index, the empty name makes local_named return every position, and the conflicts
  // test below does the filtering.
  if (!ix) return local_named("");  // every position
  // by_conflict is keyed by the name part of each conflicts expression, so an installed "foo<2" is
  // found both when p is named foo and when p provides foo. Sorting and unique restore LOCAL order
  // after the merge.
  positions out = index_get(ix->by_conflict, p.name);
  for (const std::string& e : p.provides) {
    positions more = index_get(ix->by_conflict, dep_name(e));
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Conflicts that installed packages declare against p.
int installed_conflicts(resolve_ctx& c, pkg* p) {
  for (uint32_t pos : conflicting_with(*p)) {
    pkg* i = (*LOCAL)[pos].get();
    if (spared(c, p, i)) continue;
    auto hit = std::find_if(i->conflicts.begin(), i->conflicts.end(),
                            [&](const std::string& e) { return pkg_satisfies(e, *p); });
    if (hit == i->conflicts.end()) continue;
    if (!ask_remove(c, *i, *p, i)) {
      std::fprintf(stderr, "error: failed to prepare transaction (conflict)\n");
      return -1;
    }
  }
  return 0;
}

void replacements(resolve_ctx& c, pkg* p) {
  for (const std::string& expr : p->replaces) {
    for (uint32_t pos : local_named(dep_name(expr))) {
      pkg* i = (*LOCAL)[pos].get();
      // The installed package with p's own name is the one p upgrades, not something to replace.
      if (c.removing.count(i) || i->name == p->name || !pkg_satisfies(expr, *i)) continue;
      if (!ask(xasprintf("%s replaces %s. Replace?", p->name.c_str(), i->name.c_str()), 1))
        continue;
      remove_append(c, i);
      // Replacing an installed package makes p explicit, unless p was queued only as a dependency.
      if (!p->dep_only) p->reason = 0;
    }
  }
}

int visit(resolve_ctx& c, pkg* p, int expl, int in_place, bool check_ignore) {
  // A queued package has already been visited. With in_place set, the caller has already put p
  // into its slot and only needs it marked.
  if (!in_place && c.queued.count(p)) return 0;
  pkg* l = local_find(p->name);
  // An installed record that is being removed counts as absent, so p becomes a new install.
  if (l && c.removing.count(l)) l = nullptr;
  if (check_ignore) {
    int go = ignore_test(p, expl);
    if (go <= 0) return go;
  }
  if (l) {
    if (!mark_upgrade(c, p, l, expl)) return 0;
  } else {
    mark_new(p, expl);
  }
  // Queuing before the dependencies ends cycles. If A depends on B and B on A, B's spec for A
  // finds A already queued.
  if (!in_place) queue_append(c, p);
  for (size_t k = 0; k < p->depends.size(); k++)
    if (visit_spec(c, p->depends[k], 0) < 0) return -1;
  if (own_conflicts(c, p) < 0 || installed_conflicts(c, p) < 0) return -1;
  replacements(c, p);
  return 0;
}

// Step of visit_spec: a newer version of a queued package of that name
// takes its place. 1 when it did (result in *rc), else 0.
int exchange(resolve_ctx& c, const std::string& spec, int expl, int* rc) {
  std::string_view name = dep_name(spec);
  if (name.empty()) return 0;
  positions at = index_get(c.queued_ix.by_name, name);
  if (at.empty()) return 0;
  uint32_t pos = at.front();
  pkg* q = c.t.to_install[pos];
  pkg* p = find_provider(spec);
  // Only a provider with exactly that name and a newer version takes the slot. For example, queued
  // foo 1.0 with spec "foo>=2" and provider foo 2.1 is exchanged, but a provider named bar is not.
  if (!p || p->name != name || vercmp(p->version, q->version) <= 0) return 0;
  queue_exchange(c, pos, p);
  if (!q->dep_only) p->dep_only = 0;
  *rc = visit(c, p, expl, 1);
  return 1;
}

// Sync packages of group g with the Install bit, first of each name.
pkg_refs group_members(std::string_view g) {
  pkg_refs out;
  if (!SYNC) return out;
  std::unordered_set<std::string_view> names;
  auto consider = [&](pkg* s) {
    // names keeps only the first record of each name in SYNC order; index positions are ascending,
    // so both branches agree.
    if ((repo_usage(*s) & USAGE_INSTALL) && sv_has(s->groups, g) && names.insert(s->name).second)
      out.push_back(s);
  };
  if (const list_index* ix = scope_group_index()) {
    for (uint32_t i : index_get(ix->by_group, g)) consider((*SYNC)[i].get());
  } else {
    for (const auto& s : *SYNC) consider(s.get());
  }
  return out;
}

int visit_group(resolve_ctx& c, const std::string& spec, int expl) {
  pkg_refs members = group_members(spec);
  if (members.empty()) {
    if (expl)
      std::fprintf(stderr, "error: target not found: %s\n", spec.c_str());
    else
      std::fprintf(stderr,
                   "error: failed to prepare transaction (could not satisfy dependencies: %s)\n",
                   spec.c_str());
    return -1;
  }
  if (members.size() > 1 && !CF.quiet)
    std::printf(":: group %s has %zu members; installing all\n", spec.c_str(), members.size());
  int rc = 0;
  // Every member is visited even after one fails, so each member's errors are printed; any failure
  // makes the result -1.
  for (pkg* m : members)
    if (visit(c, m, expl, 0) < 0) rc = -1;
  return rc;
}

int visit_spec(resolve_ctx& c, const std::string& spec, int expl) {
  if (queued_satisfier(c, spec, nullptr) || assumed(spec)) return 0;
  // Installed satisfiers count only for dependencies; an explicit target still goes on to be
  // upgraded or reinstalled.
  if (!expl && installed_satisfies(c, spec)) return 0;
  int rc = 0;
  // Exchange comes before a plain visit, so a newer version takes the queued package's slot
  // instead of being queued beside it. A spec that no provider meets falls back to a group of that
  // name.
  if (exchange(c, spec, expl, &rc)) return rc;
  if (pkg* p = find_provider(spec)) return visit(c, p, expl, 0);
  return visit_group(c, spec, expl);
}

int upgrade_pass(resolve_ctx& c) {
  for (size_t k = 0; k < LOCAL->size(); k++) {
    const pkg& l = *(*LOCAL)[k];
    pkg* b = sync_find_best(l.name, USAGE_UPGRADE);
    // Only sync candidates newer than the installed version go on.
    if (!b || vercmp(b->version, l.version) <= 0) continue;
    bool ign = ignored(*b);
    if (ign && !ask(xasprintf("package %s is in IgnorePkg. Upgrade anyway?", b->name.c_str()), 0)) {
      std::printf("warning: %s skipped\n", b->name.c_str());
      continue;
    }
    // Once the user has accepted an ignored package, visit's own ignore test is skipped; with expl
    // at 0 that test would fail the package outright.
    if (visit(c, b, 0, 0, !ign) < 0) return -1;
  }
  return 0;
}

int targets_pass(resolve_ctx& c, const sv& targets) {
  for (const std::string& spec : targets)
    if (visit_spec(c, spec, 1) < 0) return -1;
  return 0;
}

}  // namespace

txn txn_new() { return txn{}; }

int resolve_install(const sv& targets, txn& t, int sysupgrade) {
  build_assume();
  localdb_ensure();
  resolve_scope scope;
  resolve_ctx c = ctx_new(t, sysupgrade);
  int rc = sysupgrade ? upgrade_pass(c) : targets_pass(c, targets);
  if (rc == 0) txn_order(t);
  return rc;
}

int resolve_add_file_pkg(txn& t, pkg* p) {
  build_assume();
  localdb_ensure();
  resolve_scope scope;
  resolve_ctx c = ctx_new(t, 0);
  // The file's record is visited directly as an explicit target, without find_provider or SYNC.
  int rc = visit(c, p, 1, 0);
  if (rc == 0) txn_order(t);
  return rc;
}
