// Sync databases: repository archives built with the real tools.
#include <gtest/gtest.h>

#include "archive/tar_fixture.h"
#include "config/conf.h"
#include "pkgdb/syncdb.h"

namespace {

// Builds a desc text with a blank line after each section, the layout repository databases use.
std::string desc(const std::string& name, const std::string& version, const std::string& extra = "") {
  return "%NAME%\n" + name + "\n\n%VERSION%\n" + version + "\n\n" + extra;
}

// Like the local database tests, points the configuration into a temp_dir and resets SYNC around
// each test.
class SyncDb : public ::testing::Test {
 protected:
  temp_dir tmp;

  void SetUp() override {
    conf_reset();
    CF.root = tmp / "root";
    CF.dbpath = tmp / "db";
    SYNC.reset();
  }
  void TearDown() override {
    SYNC.reset();
    conf_reset();
  }

  // Writes repository name's database from a tree of entries, compressed
  // with zstd as repositories usually are.
  void make_db(const std::string& name, const std::map<std::string, std::string>& tree,
               const std::string& compress = "zstd") {
    std::string src = tmp / ("src-" + name);
    make_tree(src, tree);
    std::string tar = tmp / (name + ".tar");
    // -C src with "." archives the whole tree, so member names start with "./".
    ASSERT_EQ(run_tool({"bsdtar", "-cf", tar, "-C", src, "."}), 0);
    run_tool({"mkdir", "-p", tmp / "db/sync"});
    if (!compress.empty()) {
      ASSERT_EQ(run_tool({compress, "-q", "-f", tar}), 0);
      tar += compress == "zstd" ? ".zst" : ".gz";
    }
    // The database file is always named name.db whatever its compression, so the reader must
    // detect the format itself.
    ASSERT_EQ(run_tool({"mv", tar, tmp / ("db/sync/" + name + ".db")}), 0);
    // Repositories are registered in call order, and that order sets repo_index.
    CF.repos.push_back(repo_new(name));
  }
};

TEST_F(SyncDb, OneRecordPerDesc) {
  // Only members named desc are read. Companion depends and files entries, a desc without a
  // version and a member named description add nothing.
  make_db("core", {{"foo-1.0-1/desc", desc("foo", "1.0-1", "%FILENAME%\nfoo.pkg\n\n%CSIZE%\n10\n")},
                   {"foo-1.0-1/files", "%FILES%\nusr/bin/foo\n"},
                   {"foo-1.0-1/depends", "ignored\n"},
                   {"nover-1/desc", "%NAME%\nnover\n"},
                   {"other/description", desc("wrong", "1")}});
  sync_load_all();
  ASSERT_TRUE(SYNC);
  ASSERT_EQ(SYNC->size(), 1u);
  pkg* p = sync_find("foo");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->version, "1.0-1");
  EXPECT_EQ(p->filename, "foo.pkg");
  EXPECT_EQ(p->csize, 10u);
  EXPECT_TRUE(p->depends.empty());
  EXPECT_TRUE(p->files.empty());
  EXPECT_EQ(p->repo_name, "core");
  EXPECT_EQ(p->repo_index, 0);
}

TEST_F(SyncDb, FirstRepositoryWins) {
  make_db("core", {{"bar-1-1/desc", desc("bar", "1-1")}}, "gzip");
  make_db("extra", {{"foo-2-1/desc", desc("foo", "2-1")}});
  // An empty compress string leaves the database as plain tar, so one test covers gzip, zstd and
  // uncompressed input.
  make_db("community", {{"foo-1-1/desc", desc("foo", "1-1")}}, "");
  // A repository with no database file is inserted at index 1; it is skipped with no warning but
  // still takes up an index.
  CF.repos.insert(CF.repos.begin() + 1, repo_new("never-downloaded"));
  testing::internal::CaptureStderr();
  sync_load_all();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Both foo records are kept, three in all, and sync_find returns the first one in load order.
  ASSERT_EQ(SYNC->size(), 3u);
  pkg* foo = sync_find("foo");
  ASSERT_TRUE(foo);
  EXPECT_EQ(foo->repo_name, "extra");
  // repo_index counts positions in CF.repos, the missing repository included: core 0, extra 2,
  // community 3.
  EXPECT_EQ(foo->repo_index, 2);
  EXPECT_EQ((*SYNC)[2]->repo_index, 3);
  EXPECT_EQ(sync_find("bar")->repo_index, 0);

  // Loading again builds a new list instead of appending, so the size stays 3.
  sync_load_all();  // a fresh list each time
  EXPECT_EQ(SYNC->size(), 3u);
}

// Before any load SYNC is empty, and sync_find returns nullptr instead of failing.
TEST_F(SyncDb, NeverLoaded) { EXPECT_EQ(sync_find("foo"), nullptr); }

TEST_F(SyncDb, UnopenableDatabaseWarns) {
  run_tool({"mkdir", "-p", tmp / "db/sync"});
  // A three-byte file exists but is not an archive, which gives one warning line on stderr and no
  // records.
  put_file(tmp / "db/sync/tiny.db", "abc");
  CF.repos.push_back(repo_new("tiny"));
  testing::internal::CaptureStderr();
  sync_load_all();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: cannot open db " + tmp.path + "/db/sync/tiny.db\n");
  EXPECT_TRUE(SYNC->empty());
}

TEST_F(SyncDb, DamagedArchiveKeepsWhatWasRead) {
  // Plain tar with the second member cut inside its data.
  std::string bytes = member({.name = "a-1/desc"}, desc("a", "1")) +
                      member({.name = "b-1/desc"}, desc("b", "1") + std::string(2000, '\n')).substr(0, 700);
  run_tool({"mkdir", "-p", tmp / "db/sync"});
  put_file(tmp / "db/sync/cut.db", bytes);
  // syncdb_load adds to an already created SYNC, so the list is made here because sync_load_all is
  // not used.
  SYNC.emplace();
  // The load still returns 0: the complete first entry is kept and the cut one is dropped.
  EXPECT_EQ(syncdb_load(tmp / "db/sync/cut.db", repo_new("cut")), 0);
  ASSERT_EQ(SYNC->size(), 1u);
  EXPECT_EQ(sync_find("a")->repo_name, "cut");
  EXPECT_EQ(sync_find("b"), nullptr);
}

}  // namespace
