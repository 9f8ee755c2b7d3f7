// Hook files.
#include "fuzz_input.h"
#include "hooks/hooks.h"

// Rejected input only has to avoid crashing. A hook that parses must have a trigger, a known When
// and the given file name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto h = hook_parse(fuzz_text(data, size), "fuzz.hook");
  if (h) {
    FUZZ_REQUIRE(!h->triggers.empty());
    FUZZ_REQUIRE(h->when == HOOK_PRE || h->when == HOOK_POST);
    FUZZ_REQUIRE(h->name == "fuzz.hook");
  }
  return 0;
}
