// Opening plain and compressed archives through the decompressor pipe.
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "tar_fixture.h"

namespace {

int open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) n++;
  closedir(d);
  return n;
}

class Archive : public ::testing::Test {
 protected:
  temp_dir tmp;
  std::string tar_path = tmp / "pkg.tar";

  void SetUp() override {
    make_tree(tmp / "src", {{"a", "alpha"}, {"b/c", std::string(300000, 'c')}});
    ASSERT_EQ(run_tool({"tar", "-cf", tar_path, "a", "b"}, tmp / "src"), 0);
  }

  // Compresses a copy of the tar with prog; the compressed file's path.
  std::string compressed(const std::string& prog, const std::string& ext) {
    std::string out = tar_path + ext;
    run_tool({"cp", tar_path, tmp / "copy.tar"});
    EXPECT_EQ(run_tool({prog, "-q", "-f", tmp / "copy.tar"}), 0);
    run_tool({"mv", tmp / ("copy.tar" + ext), out});
    return out;
  }
};

TEST_F(Archive, PlainGzipZstd) {
  struct {
    std::string path;
    bool child;
  } cases[] = {{tar_path, false}, {compressed("gzip", ".gz"), true}, {compressed("zstd", ".zst"), true}};
  int fds = open_fds();
  for (const auto& c : cases) {
    auto a = archive_open(c.path);
    ASSERT_TRUE(a) << c.path;
    EXPECT_EQ(a->pid != 0, c.child) << c.path;
    if (!c.child) {
      EXPECT_EQ(ftell(a->fp), 0);
    }
    walk_result r = walk_all(a->fp);
    EXPECT_EQ(r.end, TAR_END_ZERO_BLOCK) << c.path;
    ASSERT_EQ(r.items.size(), 3u) << c.path;
    EXPECT_EQ(r.find("b/c")->data.size(), 300000u);
    // The reader stops at the first zero block; the decompressor may die
    // on the closed pipe, which is the normal course.
    archive_close(*a);
    EXPECT_EQ(archive_close(*a), 0);  // a second close does nothing
  }
  EXPECT_EQ(open_fds(), fds);
}

TEST_F(Archive, MagicDecides) {
  std::string gz = compressed("gzip", ".gz");
  std::string bytes = get_file(gz);
  bytes[2] = 9;  // not deflate: still handed to gzip
  put_file(tmp / "odd.gz", bytes);
  auto a = archive_open(tmp / "odd.gz");
  ASSERT_TRUE(a);
  EXPECT_NE(a->pid, 0);
  EXPECT_TRUE(walk_all(a->fp).items.empty());
  EXPECT_NE(archive_close(*a), 0);

  // A zstd skippable frame is not the zstd magic: read as (bad) plain tar.
  put_file(tmp / "skip.zst", std::string("\x50\x2a\x4d\x18\x00\x00\x00\x00", 8) + get_file(tar_path));
  a = archive_open(tmp / "skip.zst");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pid, 0);
  tar_end end;
  EXPECT_EQ(tar_stream(a->fp, [](const tar_entry&, FILE*) { return 0; }, &end), 0);
  EXPECT_EQ(end, TAR_END_BAD_HEADER);
}

TEST_F(Archive, ShortOrMissingFiles) {
  int fds = open_fds();
  put_file(tmp / "empty", "");
  put_file(tmp / "five", "\x1f\x8b\x08\x00\x00");
  EXPECT_FALSE(archive_open(tmp / "empty"));
  EXPECT_FALSE(archive_open(tmp / "five"));
  EXPECT_FALSE(archive_open(tmp / "missing"));
  EXPECT_FALSE(archive_open(tmp.path));  // a directory
  EXPECT_EQ(open_fds(), fds);
}

TEST_F(Archive, DamagedCompressedDataIsToldApart) {
  std::string zst = compressed("zstd", ".zst");
  std::string bytes = get_file(zst);
  put_file(tmp / "cut.zst", bytes.substr(0, bytes.size() / 2));
  auto a = archive_open(tmp / "cut.zst");
  ASSERT_TRUE(a);
  // The output may stop at a header boundary: no end-of-archive block was
  // seen, and the decompressor's status tells the rest.
  walk_result r = walk_all(a->fp);
  EXPECT_NE(r.end, TAR_END_ZERO_BLOCK);
  EXPECT_EQ(archive_close(*a), 1);
}

TEST_F(Archive, MissingDecompressor) {
  std::string zst = compressed("zstd", ".zst");
  std::string old_path = getenv("PATH");
  setenv("PATH", tmp.path.c_str(), 1);
  auto a = archive_open(zst);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(a);
  walk_result r = walk_all(a->fp);
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(r.end, TAR_END_EOF);
  EXPECT_EQ(archive_close(*a), 127);
}

TEST_F(Archive, EarlyStopEndsTheDecompressor) {
  // Even when the caller ignores SIGPIPE, closing early ends the child by
  // that signal rather than by an error status that looks like damage.
  std::string gz = compressed("gzip", ".gz");
  auto old = signal(SIGPIPE, SIG_IGN);
  auto a = archive_open(gz);
  signal(SIGPIPE, old);
  ASSERT_TRUE(a);
  EXPECT_EQ(tar_stream(a->fp, [](const tar_entry&, FILE*) { return 1; }), 1);
  EXPECT_EQ(archive_close(*a), -1);
}

TEST_F(Archive, DestructorReapsTheChild) {
  pid_t pid = 0;
  {
    auto a = archive_open(compressed("gzip", ".gz"));
    ASSERT_TRUE(a);
    pid = a->pid;
  }
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
