// The modes of the query operation (-Q), each returning the exit status.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include "pkgdb/pkg.h"

int query_owns();
int query_file();
int query_groups();
int query_check();
int query_list();

// The root-relative path that -Qo looks up for target.
std::string owns_key(std::string_view target, std::string_view root);

// What the package filters of the listing need, built once per run.
struct query_filters {
  std::unordered_set<std::string_view> sync_names;  // for -m / -n
  // Names that installed packages depend on, with up to two distinct
  // dependents each (enough to tell whether one other than P exists).
  std::unordered_map<std::string, std::pair<const pkg*, const pkg*>> required_by;
};

query_filters filters_build();
// 1 when p passes -e, -d, -m/-n and -t as set in CF.
int filters_keep(const query_filters& f, const pkg& p);
