// The tar reader over raw bytes, with the per-entry work real callers do:
// package metadata read whole, database entries parsed, file data read in
// pieces or skipped.
#include <string>

#include "archive/tar.h"
#include "fuzz_input.h"
#include "pkgdb/pkg.h"
#include "pkgdb/pkgfile.h"

namespace {

bool ends_with_desc(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 5, 5, "/desc") == 0;
}

// Reads a member in small pieces, as extraction copies file data.
int read_pieces(FILE* fp, int64_t size) {
  char buf[700];
  while (size > 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(size, sizeof buf));
    if (tar_read(fp, buf, want) < 0) return 1;
    size -= static_cast<int64_t>(want);
  }
  return 0;
}

int entry_cb(const tar_entry& e, FILE* fp, std::unique_ptr<pkg>& meta, int& count) {
  FUZZ_REQUIRE(e.size >= 0);
  FUZZ_REQUIRE(e.mode <= 07777);
  count++;
  if (e.type != TAR_REG) return 0;
  if (ends_with_desc(e.path)) {
    std::string text;
    if (tar_read_all(fp, e.size, text) < 0) return 1;
    FUZZ_REQUIRE(text.size() == static_cast<size_t>(e.size));
    pkg p;
    desc_parse(p, text);
    return 0;
  }
  if (!e.path.empty() && e.path[0] == '.') return load_cb(e, fp, meta, 1);
  if (count % 2) return read_pieces(fp, e.size);
  tar_skip(fp, e.size);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!fp) return 0;
  auto meta = pkg_new();
  int count = 0;
  tar_end end = TAR_END_EOF;
  int rc = tar_stream(fp, [&](const tar_entry& e, FILE* f) { return entry_cb(e, f, meta, count); },
                      &end);
  FUZZ_REQUIRE((rc == 1) == (end == TAR_END_STOPPED));
  fclose(fp);
  return 0;
}
