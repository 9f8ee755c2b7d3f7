// MTREE texts: the first input line is the path looked up, the rest the text.
#include <string>

#include "fuzz_input.h"
#include "integrity/mtree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [path, text] = fuzz_split_line(fuzz_text(data, size));
  std::string digest = "stale";
  int found = mtree_check(text, path, &digest);
  FUZZ_REQUIRE(found == 0 || found == 1);
  if (!found) FUZZ_REQUIRE(digest.empty());
  FUZZ_REQUIRE(mtree_check(text, path, nullptr) == found);
  return 0;
}
