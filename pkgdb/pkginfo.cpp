/*
 * Turns .PKGINFO text into a new record from its "key = value" lines, using a fixed key table.
 */
#include <algorithm>
#include <unordered_map>

#include "pkgdb/field.h"
#include "pkgdb/pkgfile.h"

namespace {

const std::unordered_map<std::string_view, pkg_field>& info_keys() {
  static const std::unordered_map<std::string_view, pkg_field> keys = {
      {"pkgname", str_f(&pkg::name)},
      {"pkgver", str_f(&pkg::version)},
      {"pkgbase", str_f(&pkg::base)},
      {"pkgdesc", str_f(&pkg::desc)},
      {"url", str_f(&pkg::url)},
      {"arch", str_f(&pkg::arch)},
      {"packager", str_f(&pkg::packager)},
      {"builddate", i64_f(&pkg::builddate)},
      {"csize", u64_f(&pkg::csize)},
      {"isize", u64_f(&pkg::isize)},
      {"sha256sum", str_f(&pkg::sha256sum)},
      {"pgpsig", str_f(&pkg::pgpsig)},
      {"depend", list_f(&pkg::depends)},
      {"optdepend", list_f(&pkg::optdepends)},
      {"makedepend", list_f(&pkg::makedepends)},
      {"checkdepend", list_f(&pkg::checkdepends)},
      {"provides", list_f(&pkg::provides)},
      {"conflict", list_f(&pkg::conflicts)},
      {"replaces", list_f(&pkg::replaces)},
      {"group", list_f(&pkg::groups)},
      {"license", list_f(&pkg::license)},
      {"backup", list_f(&pkg::backup)},
  };
  return keys;
}

}  // namespace

// Each line splits at its first " = ", so "  depend = glibc>=2" gives key "depend" and value
// "glibc>=2". Leading blanks and tabs of the key are dropped, trailing ones are not. Lines without
// " = " and lines with unknown keys are skipped. Repeated list keys append, and a repeated scalar
// key keeps its last value.
std::unique_ptr<pkg> pkginfo_parse(std::string_view text) {
  auto p = pkg_new();
  const auto& keys = info_keys();
  for_each_line(text, [&](std::string_view line) {
    size_t eq = line.find(" = ");
    if (eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq);
    // find_first_not_of gives npos for an all-blank key; min clamps it, so the whole key is
    // removed.
    key.remove_prefix(std::min(key.find_first_not_of(" \t"), key.size()));
    auto it = keys.find(key);
    if (it != keys.end()) set_field(*p, it->second, line.substr(eq + 3));
  });
  return p;
}
