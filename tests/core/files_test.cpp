/*
 * Checks the file helpers against a temporary directory: whole-file read and write, recursive
 * mkdir and remove, link-aware existence tests, copying, and the path helpers that join to
 * CF.root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/files.h"
#include "lib/tempdir.h"

namespace {

TEST(Aread, WholeFileWithNulBytes) {
  temp_dir t;
  // The embedded NUL shows that aread keeps the full length rather than stopping at the first zero
  // byte.
  std::string data("a\0b\nc", 5);
  ASSERT_EQ(awrite(t / "f", data), 0);
  EXPECT_EQ(aread(t / "f"), std::optional<std::string>(data));
}

TEST(Aread, EmptyFileIsEmptyNotMissing) {
  temp_dir t;
  ASSERT_EQ(awrite(t / "empty", ""), 0);
  // An empty file gives an empty string, not nullopt, so it can be told from a missing file.
  auto got = aread(t / "empty");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 0u);
}

TEST(Aread, DirectoryOrMissingGivesNothing) {
  temp_dir t;
  EXPECT_EQ(aread(t.path), std::nullopt);
  EXPECT_EQ(aread(t / "missing"), std::nullopt);
}

TEST(Awrite, TruncatesAndFailsInMissingDirectory) {
  temp_dir t;
  ASSERT_EQ(awrite(t / "f", "long content"), 0);
  ASSERT_EQ(awrite(t / "f", "x"), 0);
  EXPECT_EQ(aread(t / "f"), std::optional<std::string>("x"));
  // awrite does not create parent directories.
  EXPECT_EQ(awrite(t / "no/such/f", "x"), -1);
}

TEST(Awrite, ReportsFullDevice) {
  // /dev/full rejects every write with ENOSPC, so the failure must come back as -1; the test is
  // skipped where the device is not writable.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(awrite("/dev/full", "data that cannot be stored"), -1);
}

TEST(Mkdirp, LevelsAndExistingPaths) {
  temp_dir t;
  EXPECT_EQ(mkdirp(t / "a/b/c", 0755), 0);
  EXPECT_EQ(is_dir(t / "a/b/c"), 1);
  EXPECT_EQ(mkdirp(t / "a/b/c", 0755), 0);
  EXPECT_EQ(mkdirp(t / "d/e/", 0755), 0);
  EXPECT_EQ(is_dir(t / "d/e"), 1);
  ASSERT_EQ(awrite(t / "plain", "x"), 0);
  // A file at the last level counts as success, but a level below a file fails.
  EXPECT_EQ(mkdirp(t / "plain", 0755), 0);  // last level exists as a file
  EXPECT_EQ(mkdirp(t / "plain/sub", 0755), -1);
}

TEST(Mkdirp, GivesEachLevelTheMode) {
  temp_dir t;
  // umask 0 keeps the mode from being masked, and checking 'm' shows that the intermediate level
  // got 0700 too.
  mode_t old = umask(0);
  int rc = mkdirp(t / "m/n", 0700);
  umask(old);
  ASSERT_EQ(rc, 0);
  struct stat st;
  ASSERT_EQ(stat((t / "m").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Rmrf, TreesLinksAndMissingPaths) {
  temp_dir t;
  ASSERT_EQ(mkdirp(t / "tree/sub/deeper", 0755), 0);
  ASSERT_EQ(awrite(t / "tree/sub/f", "x"), 0);
  ASSERT_EQ(mkdirp(t / "target", 0755), 0);
  ASSERT_EQ(awrite(t / "target/keep", "x"), 0);
  ASSERT_EQ(symlink((t / "target").c_str(), (t / "tree/link").c_str()), 0);
  // The link inside the tree is removed, not followed, so target/keep survives.
  EXPECT_EQ(rmrf(t / "tree"), 0);
  EXPECT_EQ(exists(t / "tree"), 0);
  EXPECT_EQ(exists(t / "target/keep"), 1);

  ASSERT_EQ(symlink((t / "target").c_str(), (t / "dirlink").c_str()), 0);
  // A link to a directory, given directly, is itself removed.
  EXPECT_EQ(rmrf(t / "dirlink"), 0);
  EXPECT_EQ(exists(t / "dirlink"), 0);
  EXPECT_EQ(exists(t / "target/keep"), 1);

  // A missing path counts as already removed.
  EXPECT_EQ(rmrf(t / "missing"), 0);
}

TEST(ExistsIsDir, LinksFollowedOnlyByIsDir) {
  temp_dir t;
  ASSERT_EQ(symlink((t / "nowhere").c_str(), (t / "dangling").c_str()), 0);
  ASSERT_EQ(symlink(t.path.c_str(), (t / "dirlink").c_str()), 0);
  ASSERT_EQ(awrite(t / "file", "x"), 0);
  // exists sees the dangling link itself, while is_dir follows links.
  EXPECT_EQ(exists(t / "dangling"), 1);
  EXPECT_EQ(is_dir(t / "dangling"), 0);
  EXPECT_EQ(is_dir(t / "dirlink"), 1);
  EXPECT_EQ(is_dir(t / "file"), 0);
  EXPECT_EQ(exists(t / "missing"), 0);
}

TEST(CpFile, CopiesContentOverSeveralBlocks) {
  temp_dir t;
  // 65536 * 2 + 17 bytes spans more than two 64 KiB pieces, with a NUL at offset 70000 inside the
  // second.
  std::string data(65536 * 2 + 17, 'z');
  data[70000] = '\0';
  ASSERT_EQ(awrite(t / "src", data), 0);
  EXPECT_EQ(cp_file(t / "src", t / "dst"), 0);
  EXPECT_EQ(aread(t / "dst"), std::optional<std::string>(data));
  EXPECT_EQ(cp_file(t / "missing", t / "dst2"), -1);
  // A copy from a missing source leaves no destination file behind.
  EXPECT_EQ(exists(t / "dst2"), 0);
  EXPECT_EQ(cp_file(t / "src", t / "no/dir/dst"), -1);
  EXPECT_EQ(cp_file(t.path, t / "dst3"), -1);  // a directory cannot be read
}

TEST(Rootpath, Table) {
  struct {
    const char* root;
    const char* in;
    const char* out;
  } cases[] = {
      {"/", "usr/bin/x", "/usr/bin/x"}, {"/mnt", "usr/bin/x", "/mnt/usr/bin/x"},
      {"/mnt/", "etc/", "/mnt//etc/"},  {"/mnt", "/abs/path", "/abs/path"},
      {"/", "/abs", "/abs"},
  };
  // Under '/' a relative path joins with one slash. Other roots are joined without collapsing, so
  // '/mnt/' + 'etc/' gives '/mnt//etc/'. Absolute paths pass through unchanged.
  for (const auto& c : cases) {
    conf_reset();
    CF.root = c.root;
    EXPECT_EQ(rootpath(c.in), c.out) << c.root << " + " << c.in;
  }
  conf_reset();
}

TEST(PathTailAndSlash, Table) {
  EXPECT_EQ(path_tail("name"), "name");
  EXPECT_EQ(path_tail("a/b/c"), "c");
  // path_tail takes what follows the last slash, so a trailing slash gives ''. path_slash adds a
  // slash only when one is missing, and '' becomes '/'.
  EXPECT_EQ(path_tail("usr/lib/"), "");
  EXPECT_EQ(path_slash(""), "/");
  EXPECT_EQ(path_slash("a/b"), "a/b/");
  EXPECT_EQ(path_slash("a/b/"), "a/b/");
}

}  // namespace
