// The query operation over a local database written by localdb_write.
#include <gtest/gtest.h>
#include <cstdlib>
#include "config/conf.h"
#include "core/files.h"
#include "core/sha256.h"
#include "lib/tempdir.h"
#include "pkgdb/localdb.h"
#include "vorka/ops.h"
#include "vorka/print_info.h"
#include "vorka/query.h"

namespace {

// Each test gets a fresh temporary root with the database under "db" and TZ set to UTC, so printed
// dates do not depend on the host. LOCAL is reset before localdb_load so that the load reads the
// empty database at the new path. The destructor resets both LOCAL and the config so the next test
// starts clean.
struct query_env {
  temp_dir dir;
  query_env() {
    setenv("TZ", "UTC", 1);
    tzset();
    conf_reset();
    CF.root = dir.path;
    CF.dbpath = dir / "db";
    CF.op = 'Q';
    LOCAL.reset();
    localdb_load();
  }
  ~query_env() { LOCAL.reset(); conf_reset(); }
  void install(const std::string& name, const std::string& version, int reason, sv depends,
               sv provides, sv files, std::string mtree = {}) {
    auto p = pkg_new();
    p->name = name;
    p->version = version;
    p->reason = reason;
    p->depends = std::move(depends);
    p->provides = std::move(provides);
    p->files = std::move(files);
    p->mtree = std::move(mtree);
    // A null result from localdb_write fails the test at once, before any query runs.
    ASSERT_NE(nullptr, localdb_write(std::move(p)));
  }
  // Reloads the database from disk and runs -Q: (status, stdout).
  std::pair<int, std::string> query() {
    // Dropping the loaded database makes op_query read back what install wrote to disk, so the
    // tests check the written entries and not in-memory records.
    LOCAL.reset();
    testing::internal::CaptureStdout();
    int rc = op_query();
    // Output still held in stdout's buffer would otherwise be missed by the capture.
    std::fflush(stdout);
    return {rc, testing::internal::GetCapturedStdout()};
  }
};

}  // namespace

// app is explicit (reason 0) and is not expected in the list. libx and provider are needed by app.
// The bare "virt" dependency is credited to provider but not to versioned, so versioned is still
// listed.
TEST(QueryLocalDb, OrphansAndOwnersFromWrittenEntries) {
  query_env env;
  env.install("app", "1-1", 0, {"libx>=1", "virt"}, {}, {"usr/", "usr/bin/", "usr/bin/app"});
  env.install("libx", "2-1", 1, {}, {}, {"usr/lib/libx.so"});
  env.install("provider", "1-1", 1, {}, {"virt"}, {});
  env.install("versioned", "1-1", 1, {}, {"virt=1"}, {});
  env.install("self", "1-1", 1, {"self"}, {}, {});
  CF.unrequired = 1;
  CF.quiet = 1;
  auto [rc, out] = env.query();
  EXPECT_EQ(0, rc);
  std::vector<std::string> names;
  for_each_line(out, [&](std::string_view l) { names.emplace_back(l); });
  // Sorting makes the comparison independent of the order in which the query prints.
  std::sort(names.begin(), names.end());
  // A package that only depends on itself still has no other dependent.
  EXPECT_EQ((std::vector<std::string>{"self", "versioned"}), names);

  // conf_reset also clears unrequired and quiet, so the root and the database path must be set
  // again.
  conf_reset();
  CF.root = env.dir.path;
  CF.dbpath = env.dir / "db";
  CF.owns = 1;
  // The first target lies outside the temporary root and is read as the root-relative
  // "usr/bin/app". The second carries the root prefix, which owns_key strips. Each target is
  // echoed as it was given.
  CF.targets = {"/usr/bin/app", env.dir / "usr/lib/libx.so"};
  auto [rc2, out2] = env.query();
  EXPECT_EQ(0, rc2);
  EXPECT_EQ("/usr/bin/app is owned by app 1-1\n" + CF.targets[1] + " is owned by libx 2-1\n", out2);
}

TEST(QueryLocalDb, CheckFilesAgainstMtree) {
  query_env env;
  ASSERT_EQ(0, mkdirp(env.dir / "etc", 0755));
  ASSERT_EQ(0, awrite(env.dir / "etc/a.conf", "one\n"));
  ASSERT_EQ(0, awrite(env.dir / "etc/b.conf", "two\n"));
  std::string mtree = "#mtree\n./etc/a.conf sha256digest=" + *sha256_file(env.dir / "etc/a.conf") +
                      "\n./etc/b.conf sha256digest=" + *sha256_file(env.dir / "etc/b.conf") + "\n";
  env.install("cfg", "1-1", 0, {}, {}, {"etc/", "etc/a.conf", "etc/b.conf", "etc/c.conf"}, mtree);
  // b.conf changes after its digest was recorded, and c.conf is listed but never created. a.conf
  // still matches, so only two lines and status 1 are expected.
  ASSERT_EQ(0, awrite(env.dir / "etc/b.conf", "changed\n"));
  CF.check = 2;
  CF.check_files = 1;
  auto [rc, out] = env.query();
  EXPECT_EQ(1, rc);
  EXPECT_EQ("cfg: etc/b.conf was modified\ncfg: etc/c.conf is missing\n", out);
}

TEST(QueryLocalDb, InfoBlockDatesAndInstallDate) {
  // The comma expression sets TZ before formatting, because no query_env exists yet. A zero
  // timestamp gives an empty string.
  EXPECT_EQ("Tue 14 Nov 2023 10:13:20 PM UTC", (setenv("TZ", "UTC", 1), tzset(), info_date(1700000000)));
  EXPECT_EQ("", info_date(0));
  query_env env;
  env.install("dated", "1-1", 1, {}, {}, {});
  CF.info = 1;
  auto [rc, out] = env.query();
  EXPECT_EQ(0, rc);
  // localdb_write stamps the install time, so the block shows that line.
  EXPECT_NE(std::string::npos, out.find("\nInstall Date   ")) << out;
  // install never sets a build date, and reason 1 is shown as a dependency install.
  EXPECT_NE(std::string::npos, out.find("\nBuild Date     Unknown\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nInstall Reason Installed as a dependency\n")) << out;
}

// The root is stripped only when it is followed by "/" or ends the target: "/mnt" is not stripped
// from "/mntx". A trailing "/" on the root makes no difference. Repeated leading slashes collapse,
// and a target equal to the root gives an empty key.
TEST(QueryLocalDb, OwnsKeyStripsRootOnlyAtPathBoundary) {
  struct {
    const char* target;
    const char* root;
    const char* key;
  } cases[] = {
      {"/usr/bin/ls", "/", "usr/bin/ls"},         {"usr/bin/ls", "/", "usr/bin/ls"},
      {"/mnt/usr/bin/ls", "/mnt", "usr/bin/ls"},  {"/mnt/usr/bin/ls", "/mnt/", "usr/bin/ls"},
      {"/mntx/usr/bin/ls", "/mnt", "mntx/usr/bin/ls"}, {"///a", "/", "a"},
      {"/mnt", "/mnt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, owns_key(c.target, c.root)) << c.target << " " << c.root;
}
