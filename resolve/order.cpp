#include "resolve/order.h"
#include <algorithm>
#include "resolve/index.h"
#include "resolve/match.h"

namespace {

// Tarjan's strongly connected components over "i depends on j" edges.
// Components come out dependencies first; nodes and edges are taken in
// resolution order, so nothing moves unless a dependency demands it.
struct orderer {
  const pkg_refs& list;
  std::vector<positions> edges;
  std::vector<int> index, low;
  std::vector<bool> on_stack;
  positions stack, out;
  int counter = 0;

  void component(uint32_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = true;
    for (uint32_t w : edges[v]) {
      if (index[w] < 0) {
        component(w);
        low[v] = std::min(low[v], low[w]);
      } else if (on_stack[w]) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    size_t first = out.size();
    uint32_t w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack[w] = false;
      out.push_back(w);
    } while (w != v);
    std::sort(out.begin() + first, out.end());  // a cycle keeps resolution order
  }
};

// Positions of the other packages of list that satisfy p's depends.
positions satisfiers(const list_index& ix, const pkg_refs& list, uint32_t self) {
  positions out;
  for (const std::string& spec : list[self]->depends)
    for (uint32_t j : index_named(ix, dep_name(spec)))
      if (j != self && pkg_satisfies(spec, *list[j])) out.push_back(j);
  return out;
}

}  // namespace

void txn_order(txn& t) {
  const pkg_refs& list = t.to_install;
  size_t n = list.size();
  list_index ix = index_list(list);
  orderer o{list, std::vector<positions>(n), std::vector<int>(n, -1), std::vector<int>(n, 0),
            std::vector<bool>(n, false), {}, {}};
  for (uint32_t i = 0; i < n; i++) o.edges[i] = satisfiers(ix, list, i);
  for (uint32_t i = 0; i < n; i++)
    if (o.index[i] < 0) o.component(i);
  pkg_refs ordered;
  ordered.reserve(n);
  for (uint32_t i : o.out) ordered.push_back(list[i]);
  t.to_install = std::move(ordered);
}
