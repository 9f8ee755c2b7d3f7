#include <gtest/gtest.h>

#include "integrity/mtree.h"

namespace {

// Names in MTREE texts escape unusual bytes as backslash and three octal
// digits; they are compared decoded.
TEST(MtreeEscapes, DecodedNamesMatch) {
  const std::string text =
      "#mtree\n"
      "./usr/share/my\\040file.txt type=file sha256digest=aa\n"
      "./usr/share/tab\\011x type=file sha256digest=bb\n"
      "./usr/share/back\\\\slash type=file sha256digest=cc\n"
      "./usr/share/short\\04 type=file sha256digest=dd\n";
  struct row {
    const char* path;
    int found;
    const char* digest;
  };
  const row rows[] = {
      {"usr/share/my file.txt", 1, "aa"},
      {"usr/share/my\\040file.txt", 0, ""},
      {"usr/share/tab\tx", 1, "bb"},
      {"usr/share/back\\\\slash", 1, "cc"},  // not an octal escape: kept as written
      {"usr/share/short\\04", 1, "dd"},
  };
  for (const row& r : rows) {
    std::string digest;
    EXPECT_EQ(mtree_check(text, r.path, &digest), r.found) << r.path;
    EXPECT_EQ(digest, r.digest) << r.path;
  }
}

}  // namespace
