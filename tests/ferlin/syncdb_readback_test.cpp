// A database written by ferlin's writer, read back by vorka's sync
// database reader.
#include <gtest/gtest.h>
#include "ferlin/ferlin.h"
#include "lib/tempdir.h"
#include "pkgdb/syncdb.h"

namespace {

// Every record gets the same description pattern, size and checksum, so the read-back checks can
// compare each field to its source.
std::unique_ptr<pkg> sample(const std::string& name, const std::string& version) {
  auto p = pkg_new();
  p->name = name;
  p->version = version;
  p->desc = "about " + name;
  p->arch = "x86_64";
  p->csize = 42;
  p->sha256sum = std::string(64, 'b');
  p->depends = {"dep-of-" + name};
  return p;
}

}  // namespace

// The 120- and 200-character names exceed the 100-byte tar name field, and "2:3.4-5" carries an
// epoch. The loop repeats the round trip for zstd, gzip and an uncompressed tar, which an empty
// program name selects.
TEST(SyncReadback, EveryCompressorAndLongNames) {
  temp_dir dir;
  pkg_list db;
  db.push_back(sample("short", "1.0-1"));
  db.push_back(sample(std::string(120, 'l'), "1.0-1"));
  db.push_back(sample(std::string(200, 'p'), "2:3.4-5"));
  for (std::string program : {"zstd", "gzip", ""}) {
    std::string tar = dir / "db.tar";
    std::string out = dir / ("core." + (program.empty() ? std::string("plain") : program));
    // The tar is rewritten on every pass because the end of the loop removes it.
    ASSERT_EQ(0, db_write_tar(tar, db));
    if (program.empty())
      out = tar;
    else
      ASSERT_EQ(0, db_compress(tar, out, program));
    // A fresh SYNC list is created so that the size check sees only this pass's records.
    SYNC.emplace();
    repo r;
    r.name = "core";
    EXPECT_EQ(0, syncdb_load(out, r)) << program;
    ASSERT_EQ(db.size(), SYNC->size()) << program;
    for (size_t i = 0; i < db.size(); i++) {
      const pkg& got = *(*SYNC)[i];
      EXPECT_EQ(db[i]->name, got.name);
      EXPECT_EQ(db[i]->version, got.version);
      EXPECT_EQ(db[i]->desc, got.desc);
      EXPECT_EQ(42u, got.csize);
      EXPECT_EQ(db[i]->sha256sum, got.sha256sum);
      EXPECT_EQ(db[i]->depends, got.depends);
      // sample() never sets a filename; the writer emits "unknown" for it, as EntryTextMinimal
      // shows, and the reader keeps that text.
      EXPECT_EQ("unknown", got.filename);
      // The repository name comes from the repo passed to syncdb_load(), not from the file.
      EXPECT_EQ("core", got.repo_name);
    }
    std::remove(tar.c_str());
  }
  // Resets the global list so these records do not reach other tests.
  SYNC.reset();
}

// A compressor that exits non-zero and one that cannot be run both return -1. Each is reported on
// stderr with its exit status; 127 is the status expected for the program that does not exist.
TEST(SyncReadback, FailingCompressorIsReported) {
  temp_dir dir;
  pkg_list db;
  db.push_back(sample("a", "1"));
  ASSERT_EQ(0, db_write_tar(dir / "t.tar", db));
  testing::internal::CaptureStderr();
  EXPECT_EQ(-1, db_compress(dir / "t.tar", dir / "t.out", "false"));
  EXPECT_EQ(-1, db_compress(dir / "t.tar", dir / "t2.out", "no-such-compressor-program"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("warning: ferlin: false exited 1")) << err;
  EXPECT_NE(std::string::npos, err.find("no-such-compressor-program exited 127")) << err;
}

// zstd is chosen for ".tar.zst", ".db" and ".dbz", and gzip only for ".tar.gz"; a bare ".gz"
// selects nothing. A name that is only the suffix, such as ".db", also gives "", so a non-empty
// stem is required.
TEST(SyncReadback, CompressorBySuffix) {
  struct {
    const char* path;
    const char* program;
  } cases[] = {{"r.tar.zst", "zstd"}, {"r.tar.gz", "gzip"}, {"r.dbz", "zstd"}, {"r.db", "zstd"},
               {"r.tar", ""},         {".db", ""},         {".tar.gz", ""},    {"x.db.tar", ""},
               {"a.gz", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.program, db_compressor(c.path)) << c.path;
}
