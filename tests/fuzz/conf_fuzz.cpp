// The configuration reader, through a file in a private directory (so a
// relative Include names files beside it).
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/conf.h"
#include "fuzz_input.h"

namespace {

const std::string& conf_path() {
  static const std::string path = [] {
    char dir[] = "/tmp/vorka-fuzz-conf.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/vorka.conf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = conf_path();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  conf_reset();
  FUZZ_REQUIRE(conf_load(path) == 0);
  for (const repo& r : CF.repos) {
    FUZZ_REQUIRE(r.siglevel_db >= SIG_NEVER && r.siglevel_db <= SIG_REQUIRED);
    FUZZ_REQUIRE(r.siglevel_pkg >= SIG_NEVER && r.siglevel_pkg <= SIG_REQUIRED);
  }
  return 0;
}
