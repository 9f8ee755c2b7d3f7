#include "integrity/mtree.h"

#include <algorithm>

namespace {

constexpr std::string_view DIGEST_KEY = "sha256digest=";

// Splits a file line ("  ./name keywords...") into its name and the rest;
// false for every other line.
bool file_line(std::string_view line, std::string_view* name, std::string_view* rest) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (!line.starts_with("./")) return false;
  line.remove_prefix(2);
  size_t end = std::min(line.find(' '), line.size());
  *name = line.substr(0, end);
  *rest = line.substr(end);
  return true;
}

}  // namespace

int mtree_check(std::string_view mtree, std::string_view path, std::string* digest_out) {
  if (digest_out) digest_out->clear();
  size_t pos = 0;
  while (pos < mtree.size()) {
    size_t nl = std::min(mtree.find('\n', pos), mtree.size());
    std::string_view line = mtree.substr(pos, nl - pos), name, rest;
    pos = nl + 1;
    if (!file_line(line, &name, &rest) || name != path) continue;
    // The first line for the path decides.
    size_t at = rest.find(DIGEST_KEY);
    if (at == std::string_view::npos) return 0;
    if (digest_out) *digest_out = rest.substr(at + DIGEST_KEY.size());
    return 1;
  }
  return 0;
}
