/*
 * Tests the helpers that enable services at boot. mkdirs creates a path with its parents and
 * reports which component failed. valid_service_name accepts only a single plain directory-entry
 * name. cmd_enable links or unlinks svc/boot.d/name to "../name". Every failure message has the
 * form "operation path: system error text".
 */
#include "obrinctl/boot_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "lib/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(Mkdirs, CreatesParentsAndAcceptsExistingDirectories) {
  temp_dir t;
  std::string failed;
  // Doubled and trailing slashes are accepted, and a second call on existing directories still
  // returns 0.
  EXPECT_EQ(mkdirs(t / "a//b/c/", failed), 0);
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_EQ(mkdirs(t / "a/b/c", failed), 0);
  fs::create_directory_symlink(t / "a", t / "link");
  // A symlink to a directory counts as an existing directory, so the new directory is made through
  // it.
  EXPECT_EQ(mkdirs(t / "link/b/d", failed), 0);
  EXPECT_TRUE(fs::is_directory(t / "a/b/d"));
}

TEST(Mkdirs, NamesThePathThatFailed) {
  temp_dir t;
  std::ofstream(t / "file") << "x";
  std::string failed;
  // A non-directory in the way gives EEXIST, and failed names that component, not the full path
  // asked for.
  EXPECT_EQ(mkdirs(t / "file", failed), EEXIST);
  EXPECT_EQ(failed, t / "file");
  EXPECT_EQ(mkdirs(t / "file/sub/deeper", failed), EEXIST);
  EXPECT_EQ(failed, t / "file");
}

TEST(ValidServiceName, OnlyPlainEntryNames) {
  for (const char* good : {"web", "-V", ".hidden", "a b", "x..y"})
    EXPECT_EQ(valid_service_name(good), 1) << good;
  // Empty names, dot, dot-dot and anything with a slash are refused, since each would point
  // outside a single entry of the service directory.
  for (const char* bad : {"", ".", "..", "../web", "a/b", "/abs", "web/"})
    EXPECT_EQ(valid_service_name(bad), 0) << bad;
}

TEST(CmdEnable, LinksAndUnlinks) {
  temp_dir t;
  std::string svc = t / "svc", link = svc + "/boot.d/web", msg;
  // The first enable also creates svc/boot.d on the way.
  ASSERT_EQ(cmd_enable(svc, "web", true, msg), 0);
  EXPECT_EQ(fs::read_symlink(link), "../web");
  // Enabling and disabling twice both succeed, so neither needs to know the current state.
  EXPECT_EQ(cmd_enable(svc, "web", true, msg), 0);
  EXPECT_EQ(cmd_enable(svc, "web", false, msg), 0);
  EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::not_found);
  EXPECT_EQ(cmd_enable(svc, "web", false, msg), 0);
}

TEST(CmdEnable, FailureWords) {
  temp_dir t;
  std::ofstream(t / "file") << "x";
  std::string msg;
  EXPECT_EQ(cmd_enable(t / "file", "web", true, msg), -1);
  EXPECT_EQ(msg, "cannot create " + (t / "file") + ": File exists");
  fs::create_directories(t / "svc/boot.d/dir");
  // Unlinking a real directory in boot.d fails rather than removing it.
  EXPECT_EQ(cmd_enable(t / "svc", "dir", false, msg), -1);
  EXPECT_EQ(msg, "unlink " + (t / "svc/boot.d/dir") + ": Is a directory");
  fs::create_directories(t / "ro/boot.d");
  if (::geteuid() != 0) {  // permissions do not stop root
    ::chmod((t / "ro/boot.d").c_str(), 0555);
    EXPECT_EQ(cmd_enable(t / "ro", "web", true, msg), -1);
    EXPECT_EQ(msg, "symlink " + (t / "ro/boot.d/web") + ": Permission denied");
    ::chmod((t / "ro/boot.d").c_str(), 0755);
  }
}

}  // namespace
