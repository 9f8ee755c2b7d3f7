/*
 * Runs whole transactions through trans_install, trans_remove and trans_summary inside a trans_env
 * root, with archives built by pkg_maker. queue_file loads an archive and queues it as an install,
 * or as an upgrade when a package of that name is already in the local database. install captures
 * the return code, stdout and stderr together. Later transactions in a test depend on the database
 * state that earlier ones wrote, so the order of the runs matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pkg_maker.h"
#include "pkgdb/pkgfile.h"
#include "transaction/driver.h"
#include "transaction/extract.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Return code and captured output of one trans_install call.
struct run_result {
  int rc;
  std::string out, err;
};

run_result install(txn& t) {
  CaptureStdout();
  CaptureStderr();
  int rc = trans_install(t);
  return {rc, GetCapturedStdout(), GetCapturedStderr()};
}

// Queues a package file the way the upgrade-from-file operation does.
pkg* queue_file(txn& t, const std::string& path) {
  // t.owned keeps the loaded record alive for the transaction, while to_install holds only its
  // pointer. Finding an installed package of the same name turns the entry into an upgrade with
  // old_pkg and old_version filled.
  t.owned.push_back(pkg_load_file(path, 0));
  pkg* p = t.owned.back().get();
  if (pkg* old = local_find(p->name)) {
    p->action = ACT_UPGRADE;
    p->old_pkg = old;
    p->old_version = old->version;
  }
  t.to_install.push_back(p);
  return p;
}

// stat follows links, so a link to a directory also counts as one.
bool is_dir_at(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Driver, InstallThenUpgradeRemovesLeftovers) {
  trans_env env;
  std::string v1 = env.pkgpath("a-1.pkg.tar.zst"), v2 = env.pkgpath("a-2.pkg.tar.zst");
  std::string s1 = env.pkgpath("s-1.pkg.tar.zst");
  // v1 protects both configs and ships three files under usr/share/a. v2 drops usr/share/a's files
  // and edited.conf altogether.
  make_pkg(v1, "a", "1",
           {dir("etc/"), file("etc/a.conf", "conf1"), file("etc/edited.conf", "e1"),
            dir("usr/"), dir("usr/share/"), dir("usr/share/a/"), file("usr/share/a/old.txt", "old"),
            file("usr/share/a/shared.txt", "sh"), file("usr/share/a/keep.txt", "k1")},
           "backup = etc/a.conf\nbackup = etc/edited.conf\n");
  make_pkg(s1, "s", "1", {file("usr/share/a/shared.txt", "sh")});
  make_pkg(v2, "a", "2", {dir("etc/"), file("etc/a.conf", "conf2"), dir("usr/"),
                          dir("usr/share/"), file("usr/share/a-new.txt", "k2")});

  txn t1;
  queue_file(t1, v1);
  run_result r = install(t1);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "\nPackages (1) a-1\nTotal Installed Size:  0 B\n(1/1) installing a\n");
  // s is installed with --overwrite for shared.txt, so that path gets two owners. The pattern is
  // cleared right after, so the upgrade runs without it.
  CF.overwrite = {"usr/share/a/shared.txt"};
  txn ts;
  queue_file(ts, s1);
  ASSERT_EQ(install(ts).rc, 0);
  CF.overwrite.clear();
  ASSERT_NE(local_find("a"), nullptr);
  EXPECT_EQ(local_find("a")->backup, (sv{"etc/a.conf", "etc/edited.conf"}));
  EXPECT_EQ(slurp(env.at("var/lib/vorka/local/a-1/desc")).find("%NAME%\na\n"), 0u);

  // Editing the file makes it differ from what a-1 recorded. a-2 no longer ships it, so the
  // upgrade saves it as .vorkasave.
  std::ofstream(env.at("etc/edited.conf")) << "user edit";
  txn t2;
  queue_file(t2, v2);
  r = install(t2);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("(1/1) upgrading a  [1 -> 2]\n"), std::string::npos);
  EXPECT_NE(r.out.find("warning: etc/edited.conf saved as etc/edited.conf.vorkasave\n"),
            std::string::npos);
  EXPECT_EQ(slurp(env.at("etc/a.conf")), "conf2");  // unchanged backup: overwritten
  EXPECT_EQ(slurp(env.at("etc/edited.conf")), "<missing>");
  EXPECT_EQ(slurp(env.at("etc/edited.conf.vorkasave")), "user edit");
  // old.txt and keep.txt belonged only to a-1 and are removed. shared.txt is still owned by s,
  // which also keeps usr/share/a a directory.
  EXPECT_EQ(slurp(env.at("usr/share/a/old.txt")), "<missing>");
  EXPECT_EQ(slurp(env.at("usr/share/a/keep.txt")), "<missing>");
  EXPECT_EQ(slurp(env.at("usr/share/a/shared.txt")), "sh");  // s records it too
  EXPECT_TRUE(is_dir_at(env.at("usr/share/a")));
  EXPECT_EQ(slurp(env.at("usr/share/a-new.txt")), "k2");
  ASSERT_NE(local_find("a"), nullptr);
  EXPECT_EQ(local_find("a")->version, "2");
  // The database entry of the old version is removed after the upgrade.
  EXPECT_FALSE(is_dir_at(env.at("var/lib/vorka/local/a-1")));
}

TEST(Driver, DamagedPackageIsNotRecorded) {
  trans_env env;
  std::string good = env.pkgpath("good-1.pkg.tar.zst"), bad = env.pkgpath("bad-1.pkg.tar.gz");
  make_pkg(good, "good", "1", {file("usr/share/good", "g")});
  std::string blob(400000, 'b');
  // The bytes vary with the index, so the data does not compress to almost nothing.
  for (size_t i = 0; i < blob.size(); i++) blob[i] = static_cast<char>((i * 2654435761u) >> 13);
  make_pkg(bad, "bad", "1", {file("usr/share/bad1", "x"), file("usr/share/bad2", blob)});
  txn t;
  queue_file(t, good);
  pkg* b = queue_file(t, bad);
  // The file list is known, so the archive is first read whole at extraction.
  b->files = {"usr/share/bad1", "usr/share/bad2"};
  struct stat st;
  ASSERT_EQ(stat(bad.c_str(), &st), 0);
  ASSERT_EQ(truncate(bad.c_str(), st.st_size - 1000), 0);
  run_result r = install(t);
  // The run fails, yet "good", queued before "bad", stays recorded, while the damaged package gets
  // no database entry.
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.err.find("error: bad: package archive is damaged\n") != std::string::npos, true) << r.err;
  EXPECT_NE(local_find("good"), nullptr);
  EXPECT_EQ(local_find("bad"), nullptr);
  EXPECT_FALSE(is_dir_at(env.at("var/lib/vorka/local/bad-1")));
}

TEST(Driver, RemoveKeepsSharedPathsAndNumbersProgress) {
  trans_env env;
  std::string a = env.pkgpath("a-1.pkg.tar.zst"), b = env.pkgpath("b-1.pkg.tar.zst");
  std::string c = env.pkgpath("c-1.pkg.tar.zst");
  make_pkg(a, "a", "1", {dir("usr/"), dir("usr/lib/"), file("usr/lib/liba.so", "a")});
  make_pkg(b, "b", "1", {dir("usr/"), dir("usr/share/"), file("usr/share/b", "b")});
  make_pkg(c, "c", "1", {dir("usr/"), dir("usr/share/"), file("usr/share/c", "c")});
  txn t1;
  queue_file(t1, a);
  queue_file(t1, b);
  queue_file(t1, c);
  ASSERT_EQ(install(t1).rc, 0);
  txn t2;
  // The records come from the local database written by t1.
  t2.to_remove = {local_find("a"), local_find("b")};
  // Installing liba.so under usr/lib can leave LD_NEEDED set. It is cleared before the removal and
  // again afterwards, so the value does not reach later tests.
  LD_NEEDED = 0;
  CaptureStdout();
  int rc = trans_remove(t2);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\nPackages (2) a-1 b-1\nTotal Removed Size:  "), std::string::npos);
  // Progress is numbered 1/2 and 2/2 in to_remove order.
  EXPECT_NE(out.find("(1/2) removing a\n(2/2) removing b\n"), std::string::npos);
  EXPECT_EQ(slurp(env.at("usr/share/b")), "<missing>");
  EXPECT_EQ(slurp(env.at("usr/share/c")), "c");
  // usr/lib held only a's file, so it goes. usr/share stays because c still has a file there.
  EXPECT_FALSE(is_dir_at(env.at("usr/lib")));
  EXPECT_EQ(local_find("a"), nullptr);
  EXPECT_NE(local_find("c"), nullptr);
  LD_NEEDED = 0;
}

TEST(Driver, ConflictStopsBeforeAnythingChanges) {
  trans_env env;
  sh("mkdir -p '" + env.at("usr/bin") + "' && echo mine > '" + env.at("usr/bin/x") + "'");
  std::string x = env.pkgpath("x-1.pkg.tar.zst");
  make_pkg(x, "x", "1", {file("usr/bin/x", "pkg"), file("usr/bin/y", "y")});
  txn t;
  queue_file(t, x);
  run_result r = install(t);
  EXPECT_EQ(r.rc, -1);
  // stdout is empty, so the conflict check stops the run before the summary prints. x keeps its
  // contents and y is never created.
  EXPECT_EQ(r.err, "error: failed to commit transaction (usr/bin/x exists on filesystem)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(env.at("usr/bin/x")), "mine\n");
  EXPECT_EQ(slurp(env.at("usr/bin/y")), "<missing>");
}

TEST(Driver, SummaryAnswers) {
  trans_env env;
  auto p = std::make_unique<pkg>();
  p->name = "p";
  p->version = "1";
  p->isize = 2048;
  txn t;
  t.to_install = {p.get()};
  CaptureStdout();
  trans_summary(t);
  // 2048 bytes print as "2.0 KiB". No download line appears until repo_name and csize are set.
  EXPECT_EQ(GetCapturedStdout(), "\nPackages (1) p-1\nTotal Installed Size:  2.0 KiB\n");
  p->repo_name = "core";
  p->csize = 100;
  CaptureStdout();
  trans_summary(t);
  EXPECT_EQ(GetCapturedStdout(),
            "\nPackages (1) p-1\nTotal Download Size:   100 B\nTotal Installed Size:  2.0 KiB\n");
  // A "n" answer ends the process with status 0, nothing else.
  CF.noconfirm = 0;
  // The death test runs in a child whose stdin is a memory stream holding " no". The leading space
  // and the full word still count as a refusal. Reaching _Exit(3) would fail the test, so exit
  // code 0 shows that trans_summary ended the process itself.
  EXPECT_EXIT(
      {
        FILE* in = fmemopen(const_cast<char*>(" no\n"), 4, "r");
        stdin = in;
        trans_summary(t);
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
  txn none;
  CaptureStdout();
  // An empty transaction prints only the nothing-to-do line.
  trans_summary(none);
  EXPECT_EQ(GetCapturedStdout(), ":: there is nothing to do\n");
}

}  // namespace
