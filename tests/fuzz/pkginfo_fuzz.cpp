// The .PKGINFO text of package files.
#include "fuzz_input.h"
#include "pkgdb/pkgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto p = pkginfo_parse(fuzz_text(data, size));
  FUZZ_REQUIRE(p != nullptr);
  return 0;
}
