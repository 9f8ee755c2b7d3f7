// Matching predicates, and the indexed lookups against the linear scans.
#include <gtest/gtest.h>
#include <random>
#include "config/conf.h"
#include "pkgdb/syncdb.h"
#include "resolve/index.h"
#include "resolve/match.h"

namespace {

// A bare stack package with only name, version and provides set.
pkg make(const std::string& name, const std::string& version, sv provides = {}) {
  pkg p;
  p.name = name;
  p.version = version;
  p.provides = std::move(provides);
  return p;
}

// The rows show these rules. A bare name matches any version, and a versioned dependency needs a
// version in the entry. "foo=2" is met by "foo>=2" but "foo<2" is not. Names must match whole, so
// "foobar" fails. "1.0-5" does not count as greater than "1.0".
TEST(match, prov_match_table) {
  struct row {
    const char* dep;
    const char* entry;
    int want;
  } rows[] = {
      {"foo", "foo", 1},       {"foo", "foo=2.0", 1},    {"foo>=2", "foo=2.0", 1},
      {"foo>=2", "foo=3", 1},  {"foo>=2", "foo=1.9", 0}, {"foo>=2", "foo", 0},
      {"foo=2", "foo>=2", 1},  {"foo<2", "foo>=2", 0},   {">=1", "foo=1", 0},
      {"foo", "=1", 0},        {"foo", "foobar", 0},     {"foo>1.0", "foo=1.0-5", 0},
  };
  for (const row& r : rows) EXPECT_EQ(prov_match(r.dep, r.entry), r.want) << r.dep << " / " << r.entry;
}

// By these rows, pkg_dep_hits matches the package's own name and version and an unversioned
// provides entry. It does not match a versioned entry such as "foo=1", or a versioned dependency
// against an unversioned entry, even where pkg_satisfies does.
TEST(match, satisfies_and_the_weaker_removal_test) {
  pkg a = make("foo", "1.0");
  pkg b = make("bar", "1", {"foo"});
  pkg c = make("baz", "1", {"foo=1"});
  EXPECT_EQ(pkg_satisfies("foo>=1", a), 1);
  EXPECT_EQ(pkg_satisfies("foo", c), 1);
  EXPECT_EQ(pkg_satisfies("foo=1", c), 1);
  EXPECT_EQ(pkg_dep_hits("foo>=1", a), 1);
  EXPECT_EQ(pkg_dep_hits("foo", b), 1);
  EXPECT_EQ(pkg_dep_hits("foo", c), 0);
  EXPECT_EQ(pkg_dep_hits("foo>=1", b), 0);
  EXPECT_EQ(pkg_dep_hits("foo=1", c), 0);
}

// "foo*" does not catch "foobar", so ignorepkg entries are not glob patterns. A group named in
// ignoregroup makes the package ignored.
TEST(match, ignored_compares_literally) {
  conf_reset();
  CF.ignorepkg = {"foo*"};
  CF.ignoregroup = {"kde"};
  pkg p = make("foobar", "1");
  EXPECT_EQ(ignored(p), 0);
  p.groups = {"base", "kde"};
  EXPECT_EQ(ignored(p), 1);
  conf_reset();
}

// Random repositories: every lookup gives the same record with and without
// the indexes of a resolution scope.
TEST(match, indexed_lookups_equal_scans) {
  conf_reset();
  for (int usage : {1, 2, 4, 7}) CF.repos.push_back(repo_new("r" + std::to_string(usage)));
  CF.repos[0].usage = 1;
  CF.repos[1].usage = 2;
  CF.repos[2].usage = 4;
  // The fixed seed gives the same repositories on every run. Queries reach n419, while packages
  // and provides stop at n399, so some lookups look for a name nothing has.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  SYNC.emplace();
  for (int i = 0; i < 3000; i++) {
    auto p = pkg_new();
    p->name = "n" + std::to_string(pick(400));
    p->version = std::to_string(pick(5)) + "." + std::to_string(pick(3));
    for (int k = pick(3); k > 0; k--)
      p->provides.push_back("n" + std::to_string(pick(400)) +
                            (pick(2) ? "=" + std::to_string(pick(5)) : ""));
    p->repo_index = pick(4);
    SYNC->push_back(std::move(p));
  }
  const char* ops[] = {"", ">=", "<", "=", ">"};
  for (int i = 0; i < 2000; i++) {
    std::string name = "n" + std::to_string(pick(420));
    std::string spec = name + ops[pick(5)];
    if (spec != name) spec += std::to_string(pick(5));
    // The mask runs from 1 to 7, every nonzero combination of the usage bits 1, 2 and 4 set above.
    int mask = 1 + pick(7);
    // Both results are taken before the scope exists and again inside it, so the indexed path is
    // compared with the plain scan.
    pkg* scan = find_provider(spec);
    pkg* best = sync_find_best(name, mask);
    resolve_scope scope;
    EXPECT_EQ(find_provider(spec), scan) << spec;
    EXPECT_EQ(sync_find_best(name, mask), best) << name << " " << mask;
  }
  SYNC.reset();
  conf_reset();
}

}  // namespace
