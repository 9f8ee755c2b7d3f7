#include <gtest/gtest.h>

#include "config/conf.h"
#include "core/diag.h"
#include "core/files.h"
#include "lib/tempdir.h"

namespace {

TEST(DieDeathTest, PrintsMessageRemovesScratchAndExits1) {
  temp_dir t;
  conf_reset();
  CF.dbpath = t.path;
  ASSERT_EQ(mkdirp(t / "local", 0755), 0);
  ASSERT_EQ(mkdirp(t / "tmp/sub", 0755), 0);
  ASSERT_EQ(awrite(t / "tmp/sub/scriptlet", "x"), 0);
  EXPECT_EXIT(die("no targets specified"), testing::ExitedWithCode(1),
              "^error: no targets specified\n$");
  // The death test ran in a child; this checks the same clean-up here.
  trans_cleanup();
  EXPECT_EQ(exists(t / "tmp"), 0);
  EXPECT_EQ(exists(t.path), 1);
  conf_reset();
}

TEST(DieDeathTest, ScratchRemovedByTheDyingProcess) {
  temp_dir t;
  conf_reset();
  CF.dbpath = t.path;
  ASSERT_EQ(mkdirp(t / "local", 0755), 0);
  ASSERT_EQ(mkdirp(t / "tmp", 0755), 0);
  ASSERT_EQ(awrite(t / "tmp/f", "x"), 0);
  EXPECT_EXIT(die("%s: %d", "code", 7), testing::ExitedWithCode(1), "error: code: 7");
  EXPECT_EQ(exists(t / "tmp"), 0);
  conf_reset();
}

// A database path given by mistake (no local database in it) keeps a tmp
// directory that this run did not make; one that this run made goes.
TEST(DieDeathTest, ForeignTmpIsKept) {
  temp_dir t;
  conf_reset();
  CF.dbpath = t.path;
  ASSERT_EQ(mkdirp(t / "tmp", 0755), 0);
  ASSERT_EQ(awrite(t / "tmp/precious", "x"), 0);
  EXPECT_EXIT(die("failed"), testing::ExitedWithCode(1), "error: failed");
  EXPECT_EQ(exists(t / "tmp/precious"), 1);
  temp_dir u;
  CF.dbpath = u.path;
  ASSERT_EQ(scratch_make(), 0);
  EXPECT_EXIT(die("failed"), testing::ExitedWithCode(1), "error: failed");
  EXPECT_EQ(exists(u / "tmp"), 0);
  conf_reset();
}

TEST(Diag, WarnxAndCleanupWithoutDbpath) {
  conf_reset();
  trans_cleanup();  // nothing set: nothing to do
  testing::internal::CaptureStderr();
  warnx("cannot open include %s", "/x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: cannot open include /x\n");
  EXPECT_EQ(xasprintf("%s-%s", "a", "1.0"), "a-1.0");
}

}  // namespace
