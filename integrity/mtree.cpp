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

// Whether an MTREE name, with its backslash-octal escapes decoded ("\\040"
// is a blank), is path.
bool name_is(std::string_view name, std::string_view path) {
  if (name.find('\\') == std::string_view::npos) return name == path;
  std::string decoded;
  for (size_t i = 0; i < name.size(); i++) {
    bool octal = name[i] == '\\' && i + 3 < name.size();
    if (octal)
      for (size_t k = 1; k <= 3; k++) octal = octal && name[i + k] >= '0' && name[i + k] <= '7';
    if (!octal) {
      decoded += name[i];
      continue;
    }
    decoded += static_cast<char>(((name[i + 1] - '0') << 6) | ((name[i + 2] - '0') << 3) |
                                 (name[i + 3] - '0'));
    i += 3;
  }
  return decoded == path;
}

}  // namespace

int mtree_check(std::string_view mtree, std::string_view path, std::string* digest_out) {
  if (digest_out) digest_out->clear();
  size_t pos = 0;
  while (pos < mtree.size()) {
    size_t nl = std::min(mtree.find('\n', pos), mtree.size());
    std::string_view line = mtree.substr(pos, nl - pos), name, rest;
    pos = nl + 1;
    if (!file_line(line, &name, &rest) || !name_is(name, path)) continue;
    // The first line for the path decides.
    size_t at = rest.find(DIGEST_KEY);
    if (at == std::string_view::npos) return 0;
    if (digest_out) *digest_out = rest.substr(at + DIGEST_KEY.size());
    return 1;
  }
  return 0;
}
