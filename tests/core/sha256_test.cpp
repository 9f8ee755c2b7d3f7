/*
 * Checks the SHA-256 code: sha256_file on files of repeated 'a' and on binary data, the
 * incremental sha_init/sha_up/sha_fin path against a single update, and unreadable paths.
 */
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/sha256.h"
#include "lib/tempdir.h"

namespace {

TEST(Sha256File, KnownDigestsAroundBlockAndChunkBoundaries) {
  // Files of n times "a"; digests from sha256sum.
  struct {
    size_t n;
    const char* hex;
  } cases[] = {
      {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65536, "bf718b6f653bebc184e1479f1935b8da974d701b893afcf49e701f3e2f9f9c5a"},
      {65537, "008ffc88d3c96a9f307524eb361e47c5222a887fc45fa0c1fb8d429c5c23b430"},
  };
  temp_dir t;
  for (const auto& c : cases) {
    std::string path = t / "f";
    ASSERT_EQ(awrite(path, std::string(c.n, 'a')), 0);
    EXPECT_EQ(sha256_file(path), std::optional<std::string>(c.hex)) << c.n << " bytes";
  }
}

TEST(Sha256File, BinaryContentOverSeveralChunks) {
  std::string data;
  // The bytes cycle through 0 to 250, including NUL and values above 127.
  for (size_t i = 0; i < 200003; i++) data += static_cast<char>((i * 7 + 3) % 251);
  temp_dir t;
  ASSERT_EQ(awrite(t / "bin", data), 0);
  EXPECT_EQ(sha256_file(t / "bin"),
            std::optional<std::string>(
                "584fa6288b63e7581c58df87ee23741edce0fd3a851c3e008066370563474122"));
}

TEST(Sha256, IncrementalUpdatesMatchOneShot) {
  std::string data(1000, 'a');
  sha256_state one, parts;
  sha_init(one);
  sha_up(one, data.data(), data.size());
  sha_init(parts);
  // Piece sizes run 1, 14, 27, 40 and so on up to 105, then wrap to 21, so pieces start at many
  // offsets within a block; min clips the last piece.
  for (size_t off = 0, step = 1; off < data.size(); off += step, step = step % 97 + 13)
    sha_up(parts, data.data() + off, std::min(step, data.size() - off));
  EXPECT_EQ(sha_fin(one), sha_fin(parts));
}

TEST(Sha256File, UnreadablePathsGiveNothing) {
  temp_dir t;
  EXPECT_EQ(sha256_file(t / "missing"), std::nullopt);
  // A directory gives nullopt, just like a missing file.
  EXPECT_EQ(sha256_file(t.path), std::nullopt);
}

}  // namespace
