// Entry files of the local and sync databases.
#include "fuzz_input.h"
#include "pkgdb/pkg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pkg p;
  desc_parse(p, fuzz_text(data, size));
  // A second text merges into the same record, as the local reader does
  // with an entry's desc and files.
  desc_parse(p, fuzz_text(data, size / 2));
  return 0;
}
