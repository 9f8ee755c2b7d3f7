// Digest lookups in .MTREE texts.
#include <gtest/gtest.h>

#include "integrity/mtree.h"

namespace {

// Matching uses the whole path after "./", so tool does not match tool2 or too. Leading spaces are
// allowed, but the tab-indented line is not found. The first line for a path decides: nodigest
// finds no digest and ignores the later one. A digest runs to the end of the line, and a last line
// with no newline still counts.
TEST(Mtree, Lookups) {
  std::string text =
      "#mtree\n"
      "/set type=file uid=0 gid=0 mode=644\n"
      "\n"
      "./usr/bin/tool2 sha256digest=22\n"
      "  ./usr/bin/tool time=1.0 mode=755 sha256digest=ab12\n"
      "\t./usr/bin/tabbed sha256digest=cc\n"
      "./etc/nodigest mode=644\n"
      "./etc/nodigest sha256digest=later\n"
      "./etc/trailing sha256digest=ef size=3\n"
      "./with\\040blank sha256digest=dd\n"
      "./last sha256digest=99";
  struct {
    const char* path;
    int rc;
    const char* digest;
  } cases[] = {
      {"usr/bin/tool", 1, "ab12"},     {"usr/bin/tool2", 1, "22"},
      {"usr/bin/too", 0, ""},          {"usr/bin/tabbed", 0, ""},
      {"etc/nodigest", 0, ""},         {"etc/trailing", 1, "ef size=3"},
      {"with blank", 1, "dd"},         {"with\\040blank", 0, ""},
      {"last", 1, "99"},               {"missing", 0, ""},
  };
  for (const auto& c : cases) {
    // Seeded with "stale" to show that a miss clears the output.
    std::string digest = "stale";
    EXPECT_EQ(mtree_check(text, c.path, &digest), c.rc) << c.path;
    EXPECT_EQ(digest, c.digest) << c.path;
  }
  // A null digest pointer is accepted when only presence matters.
  EXPECT_EQ(mtree_check(text, "usr/bin/tool", nullptr), 1);
}

// Empty text, a path written without "./", and non-text bytes all give 0, and the digest is
// cleared.
TEST(Mtree, NothingToFind) {
  std::string digest = "stale";
  EXPECT_EQ(mtree_check("", "usr/bin/tool", &digest), 0);
  EXPECT_EQ(digest, "");
  EXPECT_EQ(mtree_check("#mtree\n/set mode=644\nusr/bin/tool sha256digest=ab\n", "usr/bin/tool", &digest), 0);
  EXPECT_EQ(mtree_check(std::string("\x28\xb5\x2f\xfd\x00\x01", 6), "x", &digest), 0);
}

}  // namespace
