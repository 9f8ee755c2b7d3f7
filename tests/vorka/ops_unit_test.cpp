// Pieces of the sync, database, deptest and files operations that are
// worth pinning down apart from the programs' runs.
#include <gtest/gtest.h>
#include "config/conf.h"
#include "pkgdb/syncdb.h"
#include "vorka/dbmod.h"
#include "vorka/deps.h"
#include "vorka/files.h"

// Splits at the second-to-last dash: "x-a-b" gives "x" and "a-b". With fewer than two dashes, or
// when the name part would be empty as in "-a-b", the whole string is the name and the version is
// empty.
TEST(SplitPkgDir, SecondToLastDash) {
  struct {
    const char* dir;
    const char* name;
    const char* version;
  } cases[] = {
      {"foo-1.0-1", "foo", "1.0-1"},
      {"foo-bar-1.2-3", "foo-bar", "1.2-3"},
      {"foo-1:2.0-1", "foo", "1:2.0-1"},
      {"foo-1", "foo-1", ""},
      {"foo", "foo", ""},
      {"-a-b", "-a-b", ""},
      {"x-a-b", "x", "a-b"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    name_version nv = split_pkg_dir(c.dir);
    EXPECT_EQ(nv.name, c.name) << c.dir;
    EXPECT_EQ(nv.version, c.version) << c.dir;
  }
}

// Blank lines are dropped. An existing %REASON% value is replaced in place, and a repeated one
// collapses into the first. When there is none, the section is appended at the end with a closing
// blank line; the empty input shows this.
TEST(ReasonRewrite, ReplacedInPlaceOrAppended) {
  struct {
    const char* in;
    int reason;
    const char* out;
  } cases[] = {
      {"%NAME%\nfoo\n\n%REASON%\n0\n\n%SIZE%\n5\n\n", 1,
       "%NAME%\nfoo\n%REASON%\n1\n\n%SIZE%\n5\n"},
      {"%NAME%\nfoo\n\n%SIZE%\n5\n", 0, "%NAME%\nfoo\n%SIZE%\n5\n%REASON%\n0\n\n"},
      {"%NAME%\nfoo\n\n%REASON%\n1\n", 0, "%NAME%\nfoo\n%REASON%\n0\n\n"},
      {"%REASON%\n1\n\n%REASON%\n1\n\n%X%\ny\n", 0, "%REASON%\n0\n\n%X%\ny\n"},
      {"", 1, "%REASON%\n1\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(reason_rewrite(c.in, c.reason), c.out) << c.in;
}

namespace {

// Appends to SYNC and returns a raw pointer, which stays valid while SYNC still holds the package.
pkg* add_sync(const char* name, const char* version, int repo_index, sv provides = {}) {
  auto p = pkg_new();
  p->name = name;
  p->version = version;
  p->repo_index = repo_index;
  p->provides = std::move(provides);
  SYNC->push_back(std::move(p));
  return SYNC->back().get();
}

}  // namespace

TEST(FindProviderG, FirstAcceptableInRepositoryOrder) {
  conf_reset();
  // The first repository is usable only for searching, so its packages are skipped when finding a
  // provider.
  CF.repos = {repo_new("searchonly"), repo_new("core"), repo_new("extra")};
  CF.repos[0].usage = USAGE_SEARCH;
  SYNC.emplace();
  pkg* hidden = add_sync("foo", "9.0-1", 0);
  pkg* core_foo = add_sync("foo", "1.0-1", 1);
  pkg* extra_foo = add_sync("foo", "2.1-1", 2);
  pkg* plain = add_sync("plainprov", "1-1", 1, {"bar"});
  pkg* versioned = add_sync("verprov", "1-1", 2, {"bar=1.5"});

  EXPECT_EQ(find_provider_g("foo"), core_foo);  // not the newest
  EXPECT_EQ(find_provider_g("foo>=2"), extra_foo);
  EXPECT_EQ(find_provider_g("foo>=10"), nullptr);  // only in a Search repository
  EXPECT_EQ(find_provider_g("bar"), plain);
  // "bar" provided with no version cannot satisfy ">=1", so the versioned provider in the later
  // repository wins.
  EXPECT_EQ(find_provider_g("bar>=1"), versioned);  // unversioned provides never match
  EXPECT_EQ(find_provider_g("bar>2"), nullptr);
  // A constraint with no name matches nothing.
  EXPECT_EQ(find_provider_g(">=1"), nullptr);
  EXPECT_EQ(pkg_usage(*hidden), USAGE_SEARCH);

  auto installed = pkg_new();
  EXPECT_EQ(pkg_usage(*installed), USAGE_ALL);
  installed->repo_index = 7;
  // A package with no repository, or with an index past the configured repositories, counts as
  // usable for everything.
  EXPECT_EQ(pkg_usage(*installed), USAGE_ALL);

  SYNC.reset();
  // With no sync list loaded, the lookup finds nothing.
  EXPECT_EQ(find_provider_g("foo"), nullptr);
  // Reset so the repositories set here do not leak into other tests.
  conf_reset();
}
