// Applying member metadata to the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "archive/tar.h"
#include "tar_fixture.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  // Permission bits only, read with lstat so links are not followed; 0 when the path is missing.
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(TarApply, Mkdir) {
  temp_dir tmp;
  std::string d = tmp / "x";
  mkdir(d.c_str(), 0755);
  EXPECT_EQ(tar_mkdir(d, 0750), 0);
  EXPECT_EQ(mode_of(d), 0750u);

  // Under umask 077 the leaf still gets 0775, so tar_mkdir applies the mode regardless of umask.
  mode_t old = umask(077);
  EXPECT_EQ(tar_mkdir(tmp / "a/b/c", 0775), 0);
  umask(old);
  EXPECT_EQ(mode_of(tmp / "a/b/c"), 0775u);

  // Even a requested mode of 0 leaves the owner full access to the new directory.
  EXPECT_EQ(tar_mkdir(tmp / "p/q", 0), 0);
  EXPECT_EQ(mode_of(tmp / "p/q") & 0700, 0700u);

  put_file(tmp / "file", "");
  // A path through a regular file cannot be created.
  EXPECT_EQ(tar_mkdir(tmp / "file/sub", 0755), -1);
}

TEST(TarApply, TimeOfALinkItself) {
  temp_dir tmp;
  put_file(tmp / "target", "t");
  ASSERT_EQ(symlink("target", (tmp / "link").c_str()), 0);
  tar_set_time(tmp / "link", 1234567890, 0);
  struct stat l, t;
  lstat((tmp / "link").c_str(), &l);
  stat((tmp / "target").c_str(), &t);
  EXPECT_EQ(l.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(l.st_mtim.tv_nsec, 0);
  EXPECT_NE(t.st_mtim.tv_sec, 1234567890);
}

TEST(TarApply, Xattrs) {
  temp_dir tmp;
  std::string f = tmp / "f";
  put_file(f, "");
  // The probe checks for user attribute support and leaves a value that the call below must
  // overwrite.
  if (setxattr(f.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";
  // The invalid name "bogus.name" does not stop the other two attributes from being set.
  tar_apply_xattrs(f, {{"user.bin", std::string("a\0b", 3)}, {"bogus.name", "x"}, {"user.probe", "2"}});
  char buf[16];
  ASSERT_EQ(getxattr(f.c_str(), "user.bin", buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("a\0b", 3));
  ASSERT_EQ(getxattr(f.c_str(), "user.probe", buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], '2');
}

}  // namespace
