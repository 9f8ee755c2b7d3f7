// The local database: loading, writing and removing installed entries.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "archive/tar_fixture.h"
#include "config/conf.h"
#include "core/files.h"
#include "pkgdb/localdb.h"

namespace {

// Points CF's root and dbpath into a fresh temp_dir, so entries live under tmp/db/local. LOCAL is
// reset before and after each test so no loaded list leaks between tests.
class LocalDb : public ::testing::Test {
 protected:
  temp_dir tmp;
  // This initializer runs after tmp's constructor only because tmp is declared first.
  std::string local = tmp / "db/local";

  void SetUp() override {
    conf_reset();
    CF.root = tmp / "root";
    CF.dbpath = tmp / "db";
    // A reset LOCAL means nothing is loaded; until a load, local_find returns nullptr.
    LOCAL.reset();
  }
  void TearDown() override {
    LOCAL.reset();
    conf_reset();
  }

  // Makes an entry with only a desc file.
  void entry(const std::string& dir, const std::string& desc) {
    make_tree(local, {{dir + "/desc", desc}});
  }

  static std::unique_ptr<pkg> record(const std::string& name, const std::string& version) {
    auto p = pkg_new();
    p->name = name;
    p->version = version;
    return p;
  }

  // Sorted entry names of the local directory, or empty when the directory does not exist, so
  // tests can compare exact contents.
  std::vector<std::string> dirs() {
    std::vector<std::string> out;
    DIR* d = opendir(local.c_str());
    if (!d) return out;
    while (struct dirent* de = readdir(d))
      if (std::string(de->d_name) != "." && std::string(de->d_name) != "..") out.push_back(de->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Only a directory whose desc gives both NAME and VERSION becomes a record. The hidden temporary
// entry, the desc without a version, the directory without a desc and the stray plain file are all
// skipped.
TEST_F(LocalDb, LoadSkipsHiddenAndIncompleteEntries) {
  entry("foo-1.0-1", "%NAME%\nfoo\n%VERSION%\n1.0-1\n");
  entry(".bar-1-1.tmp99", "%NAME%\nbar\n%VERSION%\n1-1\n");
  entry("noversion-1", "%NAME%\nnoversion\n");
  make_tree(local, {{"nodesc-1/files", "%FILES%\nx\n"}, {"stray-file", "x"}});
  EXPECT_EQ(local_find("foo"), nullptr);  // not loaded yet
  EXPECT_EQ(localdb_load(), 0);
  ASSERT_TRUE(LOCAL);
  ASSERT_EQ(LOCAL->size(), 1u);
  EXPECT_EQ(local_find("foo"), (*LOCAL)[0].get());
  EXPECT_EQ(local_find("bar"), nullptr);
  // Names are matched whole, so "fo" does not find "foo".
  EXPECT_EQ(local_find("fo"), nullptr);
}

TEST_F(LocalDb, MissingDatabaseIsEmpty) {
  // With no database on disk, localdb_ensure still leaves a loaded, empty list.
  localdb_ensure();
  ASSERT_TRUE(LOCAL);
  EXPECT_TRUE(LOCAL->empty());
  EXPECT_EQ(local_find("foo"), nullptr);
}

TEST_F(LocalDb, CompanionFiles) {
  entry("foo-1-1", "%NAME%\nfoo\n%VERSION%\n1-1\n%DEPENDS%\nfrom-desc\n");
  make_tree(local, {{"foo-1-1/files", "usr/bin/\nusr/bin/foo\n\n"},
                    {"foo-1-1/depends", "bash\n\nglibc>=2\n"},
                    {"foo-1-1/backup", "etc/foo.conf\n"},
                    {"foo-1-1/install", "post_install() {\n}\n"},
                    {"foo-1-1/mtree", "./usr/bin/foo sha256digest=00\n"}});
  localdb_load();
  pkg* p = local_find("foo");
  ASSERT_TRUE(p);
  // Without "%FILES%" first, the first line is a path like the others.
  EXPECT_EQ(p->files, (sv{"usr/bin/", "usr/bin/foo"}));
  // The depends file adds to the DEPENDS values from desc instead of replacing them.
  EXPECT_EQ(p->depends, (sv{"from-desc", "bash", "glibc>=2"}));
  EXPECT_EQ(p->backup, sv{"etc/foo.conf"});
  EXPECT_EQ(p->install, "post_install() {\n}\n");
  EXPECT_EQ(p->mtree, "./usr/bin/foo sha256digest=00\n");
  EXPECT_TRUE(p->provides.empty());
}

TEST_F(LocalDb, WriteAndLoadBack) {
  localdb_load();
  auto p = record("foo", "1:2.0-1");
  p->files = {"usr/", "usr/bin/foo"};
  p->provides = {"libfoo.so=1-64"};
  p->install = std::string("text\0hidden", 11);
  p->sha256sum = "not stored";
  // The record is moved in and the stored pointer comes back, so w stays valid while LOCAL holds
  // it.
  pkg* w = localdb_write(std::move(p));
  ASSERT_TRUE(w);
  EXPECT_EQ(local_find("foo"), w);
  // The entry directory is named name-version with the epoch colon kept.
  EXPECT_EQ(dirs(), (std::vector<std::string>{"foo-1:2.0-1"}));
  // The files list is written with a "%FILES%" header line, which the loader accepts as well as
  // the headerless form.
  EXPECT_EQ(get_file(local + "/foo-1:2.0-1/files"), "%FILES%\nusr/\nusr/bin/foo\n");
  // install is written only up to its first NUL byte.
  EXPECT_EQ(get_file(local + "/foo-1:2.0-1/install"), "text");
  // Empty lists and strings produce no companion file at all.
  EXPECT_FALSE(exists(local + "/foo-1:2.0-1/depends"));
  EXPECT_FALSE(exists(local + "/foo-1:2.0-1/mtree"));

  // Resetting and loading again reads the record back from disk rather than from memory.
  LOCAL.reset();
  localdb_load();
  pkg* back = local_find("foo");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->version, "1:2.0-1");
  EXPECT_EQ(back->files, (sv{"usr/", "usr/bin/foo"}));
  EXPECT_EQ(back->provides, sv{"libfoo.so=1-64"});
  EXPECT_TRUE(back->depends.empty());
  // sha256sum is not part of what is written, so it comes back empty.
  EXPECT_EQ(back->sha256sum, "");
}

TEST_F(LocalDb, UpgradeReplacesInPlace) {
  entry("aaa-1-1", "%NAME%\naaa\n%VERSION%\n1-1\n");
  entry("foo-1.0-1", "%NAME%\nfoo\n%VERSION%\n1.0-1\n");
  entry("zzz-1-1", "%NAME%\nzzz\n%VERSION%\n1-1\n");
  localdb_load();
  // The slot index is found before the write, since a replaced pointer could no longer be
  // compared; the loop assumes foo is present.
  size_t slot = 0;
  while ((*LOCAL)[slot]->name != "foo") slot++;
  pkg* w = localdb_write(record("foo", "2.0-1"));
  ASSERT_TRUE(w);
  // The new record takes the old one's index, and the old directory is removed, so the order of
  // the other entries is unchanged.
  EXPECT_EQ((*LOCAL)[slot].get(), w);
  EXPECT_EQ(LOCAL->size(), 3u);
  EXPECT_EQ(local_find("foo"), w);
  EXPECT_EQ(dirs(), (std::vector<std::string>{"aaa-1-1", "foo-2.0-1", "zzz-1-1"}));
}

// Writing the same version rebuilds the entry whole: the backup file from the first write is gone
// rather than merged.
TEST_F(LocalDb, SameVersionAgainReplacesContents) {
  localdb_load();
  auto p = record("foo", "1-1");
  p->depends = {"old"};
  p->backup = {"etc/old"};
  localdb_write(std::move(p));
  p = record("foo", "1-1");
  p->depends = {"new"};
  pkg* w = localdb_write(std::move(p));
  ASSERT_TRUE(w);
  EXPECT_EQ(LOCAL->size(), 1u);
  EXPECT_EQ(get_file(local + "/foo-1-1/depends"), "new\n");
  EXPECT_FALSE(exists(local + "/foo-1-1/backup"));
  EXPECT_EQ(dirs(), (std::vector<std::string>{"foo-1-1"}));
}

TEST_F(LocalDb, FailedWriteChangesNothing) {
  entry("foo-1-1", "%NAME%\nfoo\n%VERSION%\n1-1\n");
  localdb_load();
  pkg* old = local_find("foo");
  // A directory name the file system refuses: the write fails on creation.
  EXPECT_EQ(localdb_write(record("foo", std::string(300, '9'))), nullptr);
  // On failure the old pointer is still the one found, and its directory is untouched.
  EXPECT_EQ(local_find("foo"), old);
  EXPECT_EQ(LOCAL->size(), 1u);
  EXPECT_EQ(dirs(), (std::vector<std::string>{"foo-1-1"}));
}

TEST_F(LocalDb, NamesThatLeaveTheDatabaseAreRefused) {
  localdb_load();
  // Slashes in name or version, a leading dot and an empty name are all refused, since they would
  // escape the database or look like a hidden temporary entry.
  for (auto [name, version] : {std::pair{"../../escape", "1"}, {"foo", "1/../../x"}, {".hidden", "1"}, {"", "1"}}) {
    EXPECT_EQ(localdb_write(record(name, version)), nullptr) << name << " " << version;
  }
  EXPECT_TRUE(LOCAL->empty());
  EXPECT_TRUE(dirs().empty());
  EXPECT_FALSE(exists(tmp / "escape-1"));
}

TEST_F(LocalDb, UnfinishedEntryIsNeverLoaded) {
  // What an interrupted write leaves: the hidden temporary directory
  // beside the still complete old entry.
  entry("foo-1-1", "%NAME%\nfoo\n%VERSION%\n1-1\n");
  entry(".foo-2-1.tmp4242", "%NAME%\nfoo\n%VERSION%\n2-1\n");
  localdb_load();
  ASSERT_EQ(LOCAL->size(), 1u);
  EXPECT_EQ(local_find("foo")->version, "1-1");
  // A later write is unaffected by the leftover.
  ASSERT_TRUE(localdb_write(record("foo", "2-1")));
  EXPECT_EQ(local_find("foo")->version, "2-1");
  EXPECT_TRUE(exists(local + "/foo-2-1/desc"));
  // The write replaces the entry on disk as well: the old version's directory is removed.
  EXPECT_FALSE(exists(local + "/foo-1-1"));
}

// Removing takes the last record into the freed slot. With a, b, c at 0, 1, 2, removing a leaves c
// at 0 and b at 1.
TEST_F(LocalDb, RemoveMovesTheLastEntryIntoTheSlot) {
  localdb_load();
  pkg* a = localdb_write(record("a", "1"));
  pkg* b = localdb_write(record("b", "1"));
  pkg* c = localdb_write(record("c", "1"));
  // Ownership of the record comes back to the caller, and its directory is deleted.
  std::unique_ptr<pkg> out = localdb_remove(a);
  EXPECT_EQ(out.get(), a);
  ASSERT_EQ(LOCAL->size(), 2u);
  EXPECT_EQ((*LOCAL)[0].get(), c);
  EXPECT_EQ((*LOCAL)[1].get(), b);
  EXPECT_EQ(local_find("a"), nullptr);
  EXPECT_EQ(local_find("c"), c);
  EXPECT_FALSE(exists(local + "/a-1"));
  EXPECT_EQ(localdb_remove(out.get()), nullptr);  // no longer in LOCAL
}

// Duplicates are added by pushing directly, since a write would replace the earlier one;
// local_find returns the first match in list order.
TEST_F(LocalDb, FindGivesTheFirstOfDuplicateNames) {
  localdb_load();
  auto first = record("dup", "1");
  auto second = record("dup", "2");
  pkg* want = first.get();
  LOCAL->push_back(std::move(first));
  EXPECT_EQ(local_find("dup"), want);
  LOCAL->push_back(std::move(second));
  EXPECT_EQ(local_find("dup"), want);
  (*LOCAL)[0]->name = "renamed";
  EXPECT_EQ(local_find("dup"), (*LOCAL)[1].get());
}

TEST_F(LocalDb, SvWriteFile) {
  make_tree(tmp.path, {{"d/", ""}});
  // An empty list writes no file.
  sv_write_file(tmp / "d", "empty", {});
  sv_write_file(tmp / "d", "list", {"a", "b"});
  // With a missing directory, the call only needs to return without aborting the test.
  sv_write_file(tmp / "missing", "list", {"a"});
  EXPECT_FALSE(exists(tmp / "d/empty"));
  EXPECT_EQ(get_file(tmp / "d/list"), "a\nb\n");
}

// Golden desc file. To regenerate after a deliberate format change, run
//   VORKA_REGEN_GOLDEN=1 build-*/tests/pkgdb_tests --gtest_filter='LocalDb.DescGolden'
// from the source tree and review the diff of tests/pkgdb/golden/local_desc.
TEST_F(LocalDb, DescGolden) {
  localdb_load();
  auto p = record("foo", "1:2.3-4");
  p->base = "foo-base";
  p->desc = "A tool";
  p->arch = "x86_64";
  p->packager = "Some One <one@example.org>";
  p->builddate = 1700000000;
  p->installdate = 5;  // ignored: the time of writing is stored
  p->isize = 123456;
  p->reason = 1;
  p->csize = 99;
  p->filename = "foo.pkg.tar.zst";
  // The install date is checked to lie between the times taken before and after the write.
  time_t before = time(nullptr);
  ASSERT_TRUE(localdb_write(std::move(p)));
  time_t after = time(nullptr);

  std::string desc = get_file(local + "/foo-1:2.3-4/desc");
  size_t at = desc.find("%INSTALLDATE%\n");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of "%INSTALLDATE%\n", so at points at the first digit of the stamp.
  at += 14;
  size_t end = desc.find('\n', at);
  long long stamp = std::atoll(desc.substr(at, end - at).c_str());
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  // Replacing the stamp with a fixed marker keeps the golden file the same from run to run.
  desc.replace(at, end - at, "@INSTALLDATE@");

  std::string golden = std::string(TEST_SOURCE_DIR) + "/pkgdb/golden/local_desc";
  // When regenerating, the file is written first, so the comparison that follows passes by
  // construction.
  if (getenv("VORKA_REGEN_GOLDEN")) put_file(golden, desc);
  EXPECT_EQ(desc, get_file(golden));
  // local_desc_text takes the install date as an argument and writes it as a section followed by a
  // blank line.
  EXPECT_NE(local_desc_text(*local_find("foo"), 77).find("%INSTALLDATE%\n77\n\n"), std::string::npos);
}

}  // namespace
