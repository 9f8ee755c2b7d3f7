// The tar writer and the entry text of repository databases.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include "archive/tar.h"
#include "archive/tar_write.h"
#include "ferlin/ferlin.h"
#include "lib/tempdir.h"

namespace {

// Copies exactly len bytes, including NUL padding, so the checks also see trailing zeros.
std::string field(const tar_block& b, size_t off, size_t len) {
  return std::string(reinterpret_cast<const char*>(&b[off]), len);
}

// Computes the ustar checksum, which sums every header byte with the 8-byte checksum field at
// offset 148 counted as spaces. The block is taken by value so the caller's copy is not changed.
unsigned checksum_with_blanks(tar_block b) {
  std::memset(&b[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  return sum;
}

// Writes members through tw_member/tw_end and reads them back with the
// project's tar reader: (path, data) pairs.
std::vector<std::pair<std::string, std::string>> round_trip(
    const std::vector<std::pair<std::string, std::string>>& members, std::string* raw = nullptr) {
  char* buf = nullptr;
  size_t len = 0;
  // open_memstream's buf and len are only final after fclose, so the stream is closed before they
  // are copied.
  FILE* w = open_memstream(&buf, &len);
  for (const auto& [name, data] : members) EXPECT_EQ(0, tw_member(w, name, data));
  EXPECT_EQ(0, tw_end(w));
  std::fclose(w);
  std::string bytes(buf, len);
  std::free(buf);
  if (raw) *raw = bytes;
  // The bytes are read back from a copy. end must be TAR_END_ZERO_BLOCK, which shows tw_end wrote
  // the closing zero blocks and the reader did not simply run out of bytes.
  FILE* r = fmemopen(bytes.data(), bytes.size(), "r");
  std::vector<std::pair<std::string, std::string>> got;
  tar_end end;
  tar_stream(r, [&](const tar_entry& e, FILE* fp) {
    // tar_read is skipped for empty members, so a zero size needs no read.
    std::string data(static_cast<size_t>(e.size), '\0');
    if (e.size) tar_read(fp, data.data(), data.size());
    got.emplace_back(e.path, data);
    return 0;
  }, &end);
  std::fclose(r);
  EXPECT_EQ(TAR_END_ZERO_BLOCK, end);
  return got;
}

}  // namespace

// Numbers are zero-padded octal followed by a space. For example, size 282 = 4*64 + 3*8 + 2 is
// octal 432. Mode is 0644 and uid/gid are zero. The checksum is six octal digits followed by two
// NUL bytes, and everything from offset 265 on stays zero.
TEST(TarWrite, HeaderFields) {
  tar_block b = tw_block("foo-1.0-1/desc", {}, 282, 1700000000, '0');
  EXPECT_EQ(std::string("foo-1.0-1/desc") + std::string(86, '\0'), field(b, 0, 100));
  EXPECT_EQ("0000644 ", field(b, 100, 8));
  EXPECT_EQ("0000000 ", field(b, 108, 8));
  EXPECT_EQ("0000000 ", field(b, 116, 8));
  EXPECT_EQ("00000000432 ", field(b, 124, 12));
  EXPECT_EQ("14524770400 ", field(b, 136, 12));
  EXPECT_EQ('0', b[156]);
  EXPECT_EQ(std::string("ustar\0" "00", 8), field(b, 257, 8));
  char want[8] = {};
  std::snprintf(want, sizeof want, "%06o", checksum_with_blanks(b));
  EXPECT_EQ(std::string(want, 8), field(b, 148, 8));
  EXPECT_EQ(std::string(512 - 265, '\0'), field(b, 265, 512 - 265));
}

// A negative time such as -5 is written as zero, not as a wrapped or signed value.
TEST(TarWrite, NumbersOfZeroOrLessStayZero) {
  tar_block b = tw_block("x", {}, 0, -5, '0');
  EXPECT_EQ("00000000000 ", field(b, 124, 12));
  EXPECT_EQ("00000000000 ", field(b, 136, 12));
}

// 512 bytes of data fill exactly one block with no padding, while "y" is padded to a full block.
// With two headers and the 1024-byte end marker the total is 512*4 + 1024 = 3072.
TEST(TarWrite, DataIsPaddedToBlocks) {
  std::string raw;
  auto got = round_trip({{"a-1/desc", std::string(512, 'x')}, {"b-1/desc", "y"}}, &raw);
  EXPECT_EQ(512u + 512 + 512 + 512 + 1024, raw.size());
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("y", got[1].second);
}

// Names beyond 100 bytes: the ustar prefix while the directory part fits
// in 155 bytes, a pax record beyond that; never a cut name.
TEST(TarWrite, LongNamesSurviveWhole) {
  // Each name is n plus 11 bytes, so even n = 95 gives 106 bytes, past the 100-byte field, and the
  // larger n go past the 155-byte prefix. The second member checks that the reader lands on the
  // next header afterwards.
  for (size_t n : {95u, 96u, 97u, 150u, 155u, 156u, 230u}) {
    std::string name = std::string(n, 'n') + "-1.0-1/desc";
    auto got = round_trip({{name, "text"}, {"after-1/desc", "z"}});
    ASSERT_EQ(2u, got.size()) << n;
    EXPECT_EQ(name, got[0].first) << n;
    EXPECT_EQ("text", got[0].second) << n;
    EXPECT_EQ("after-1/desc", got[1].first) << n;
  }
}

// Includes a builddate of -1, the largest 64-bit size and the local-only fields (backup,
// installdate, reason), so the golden file fixes both how values are formatted and which fields
// are left out.
TEST(TarWrite, EntryTextGolden) {
  auto p = pkg_new();
  p->name = "foo";
  p->version = "1:2.0-3";
  p->base = "foo-base";
  p->desc = "A foo";
  p->url = "https://foo.example.org";
  p->arch = "x86_64";
  p->builddate = -1;
  p->packager = "Pat <pat@example.org>";
  p->isize = 18446744073709551615ull;
  p->csize = 1234;
  p->sha256sum = std::string(64, 'a');
  p->pgpsig = "c2ln";
  p->groups = {"g1", "g2"};
  p->license = {"MIT"};
  p->replaces = {"oldfoo"};
  p->depends = {"bar>=1", "baz"};
  p->optdepends = {"qux: for quxing"};
  p->conflicts = {"antifoo"};
  p->provides = {"libfoo=2"};
  p->makedepends = {"make"};
  p->checkdepends = {"check"};
  p->backup = {"etc/foo.conf"};  // not part of a repository entry
  p->installdate = 5;
  p->reason = 1;
  std::string golden_path = std::string(TEST_SOURCE_DIR) + "/ferlin/golden/full_entry.desc";
  // To regenerate after a deliberate format change: VORKA_REGEN_GOLDEN=1.
  if (std::getenv("VORKA_REGEN_GOLDEN")) std::ofstream(golden_path) << entry_text(*p);
  std::stringstream want;
  want << std::ifstream(golden_path).rdbuf();
  EXPECT_EQ(want.str(), entry_text(*p));
}

// Each field is written as a %KEY% line, a value line and a blank line. FILENAME, NAME, VERSION,
// BUILDDATE, SIZE and CSIZE appear even when unset or zero; empty strings and lists are omitted.
TEST(TarWrite, EntryTextMinimal) {
  auto p = pkg_new();
  p->name = "m";
  p->version = "1";
  EXPECT_EQ(
      "%FILENAME%\nunknown\n\n%NAME%\nm\n\n%VERSION%\n1\n\n%BUILDDATE%\n0\n\n%SIZE%\n0\n\n"
      "%CSIZE%\n0\n\n",
      entry_text(*p));
}
