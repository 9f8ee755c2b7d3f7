// The listing of -Q: filters, then one display mode per package.
#include <cstdio>
#include "config/conf.h"
#include "core/text.h"
#include "pkgdb/localdb.h"
#include "vorka/print_info.h"
#include "vorka/query.h"

namespace {

void print_search(const pkg& p) {
  if (CF.quiet)
    std::printf("%s\n", p.name.c_str());
  else
    std::printf("local/%s %s\n    %s\n", p.name.c_str(), p.version.c_str(), p.desc.c_str());
}

void print_files(const pkg& p) {
  for (const auto& f : p.files)
    std::printf("%s %s%s\n", p.name.c_str(), f.starts_with('/') ? "" : "/", f.c_str());
}

void print_plain(const pkg& p) {
  if (CF.quiet)
    std::printf("%s\n", p.name.c_str());
  else
    std::printf("%s %s\n", p.name.c_str(), p.version.c_str());
}

// -s: no target matches all; an invalid expression matches all too.
struct search_match {
  // Defaults to true, so a default-constructed matcher accepts every package.
  bool all = true;
  regex_ptr re;
  bool operator()(const pkg& p) const {
    // When all is true, the short-circuit means rematch is never called with a null expression.
    return all || rematch(re.get(), p.name) || rematch(re.get(), p.desc);
  }
};

search_match search_prepare() {
  search_match m;
  if (CF.targets.empty()) return m;
  m.re = re_compile(CF.targets.front());
  // A failed compile leaves all true.
  m.all = !m.re;
  return m;
}

}  // namespace

int query_list() {
  query_filters filters = filters_build();
  // These string_views point into CF.targets, which must stay unchanged while the set is used.
  std::unordered_set<std::string_view> wanted(CF.targets.begin(), CF.targets.end());
  search_match search;
  if (CF.search) search = search_prepare();
  bool matched = false;
  for (const auto& p : *LOCAL) {
    if (!filters_keep(filters, *p)) continue;
    if (CF.search) {
      // In search mode the first target is the pattern, so the exact-name filter below is skipped.
      if (search(*p)) print_search(*p);
      continue;
    }
    if (!wanted.empty() && !wanted.count(p->name)) continue;
    matched = true;
    if (CF.info)
      print_info(*p);
    else if (CF.list)
      print_files(*p);
    else
      print_plain(*p);
  }
  // Exit 1 only when targets were given and none matched. In that case every target is reported;
  // if one target matches, the others are never reported.
  if (CF.search || CF.targets.empty() || matched) return 0;
  for (const auto& t : CF.targets) std::fprintf(stderr, "error: package '%s' was not found\n", t.c_str());
  return 1;
}
