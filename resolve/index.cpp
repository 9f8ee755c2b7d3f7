#include "resolve/index.h"
#include <algorithm>
#include <memory>
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"

std::string_view dep_name(std::string_view expr) {
  return expr.substr(0, std::min(expr.find_first_of("<=>"), expr.size()));
}

namespace {

void add_key(key_map& map, std::string_view key, uint32_t pos) {
  positions& list = map[key];
  if (list.empty() || list.back() != pos) list.push_back(pos);
}

void add_record(list_index& ix, const pkg& p, uint32_t pos) {
  add_key(ix.by_name, p.name, pos);
  for (const std::string& e : p.provides) add_key(ix.by_prov, dep_name(e), pos);
  for (const std::string& g : p.groups) add_key(ix.by_group, g, pos);
  for (const std::string& c : p.conflicts) add_key(ix.by_conflict, dep_name(c), pos);
}

template <class List>
list_index build(const List& list) {
  list_index ix;
  ix.by_name.reserve(list.size());
  for (size_t i = 0; i < list.size(); i++) add_record(ix, *list[i], static_cast<uint32_t>(i));
  return ix;
}

struct scope_state {
  std::unique_ptr<list_index> sync, local;
};
std::unique_ptr<scope_state> active;

}  // namespace

list_index index_list(const pkg_refs& list) { return build(list); }
list_index index_list(const pkg_list& list) { return build(list); }

const positions& index_get(const key_map& map, std::string_view key) {
  static const positions none;
  auto it = map.find(key);
  return it == map.end() ? none : it->second;
}

positions index_named(const list_index& ix, std::string_view key) {
  const positions& a = index_get(ix.by_name, key);
  const positions& b = index_get(ix.by_prov, key);
  positions out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

resolve_scope::resolve_scope() : owner(active == nullptr) {
  if (owner) active = std::make_unique<scope_state>();
}

resolve_scope::~resolve_scope() {
  if (!owner) return;
  active.reset();
}

const list_index* scope_sync_index() {
  if (!active || !SYNC) return nullptr;
  if (!active->sync) active->sync = std::make_unique<list_index>(build(*SYNC));
  return active->sync.get();
}

const list_index* scope_local_index() {
  if (!active || !LOCAL) return nullptr;
  if (!active->local) active->local = std::make_unique<list_index>(build(*LOCAL));
  return active->local.get();
}
