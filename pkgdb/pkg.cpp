/*
 * Reads and writes the entry-file format used by local entries and repository desc members, and
 * turns number text into integers. desc_keys maps each section header to a pkg_field that says
 * which member it fills and how. desc_parse walks the lines and passes each value line to
 * set_field under the last known header. desc_section writes the same format back out.
 */
#include "pkgdb/pkg.h"

#include <cstdlib>
#include <unordered_map>

#include "pkgdb/field.h"

std::unique_ptr<pkg> pkg_new() { return std::make_unique<pkg>(); }

// strtoull/strtoll want a terminated string; values are short lines.
uint64_t text_u64(std::string_view s) { return std::strtoull(std::string(s).c_str(), nullptr, 10); }

int64_t text_i64(std::string_view s) { return std::strtoll(std::string(s).c_str(), nullptr, 10); }

namespace {

// Built once, on the first call; the keys are literals, so the string_view keys stay valid. SIZE
// and ISIZE both fill isize, so either spelling is read.
const std::unordered_map<std::string_view, pkg_field>& desc_keys() {
  static const std::unordered_map<std::string_view, pkg_field> keys = {
      {"NAME", str_f(&pkg::name)},
      {"VERSION", str_f(&pkg::version)},
      {"BASE", str_f(&pkg::base)},
      {"DESC", str_f(&pkg::desc)},
      {"URL", str_f(&pkg::url)},
      {"ARCH", str_f(&pkg::arch)},
      {"FILENAME", str_f(&pkg::filename)},
      {"PACKAGER", str_f(&pkg::packager)},
      {"SHA256SUM", str_f(&pkg::sha256sum)},
      {"PGPSIG", str_f(&pkg::pgpsig)},
      {"CSIZE", u64_f(&pkg::csize)},
      {"SIZE", u64_f(&pkg::isize)},
      {"ISIZE", u64_f(&pkg::isize)},
      {"BUILDDATE", i64_f(&pkg::builddate)},
      {"INSTALLDATE", i64_f(&pkg::installdate)},
      {"REASON", i32_f(&pkg::reason)},
      {"DEPENDS", list_f(&pkg::depends)},
      {"OPTDEPENDS", list_f(&pkg::optdepends)},
      {"MAKEDEPENDS", list_f(&pkg::makedepends)},
      {"CHECKDEPENDS", list_f(&pkg::checkdepends)},
      {"PROVIDES", list_f(&pkg::provides)},
      {"CONFLICTS", list_f(&pkg::conflicts)},
      {"REPLACES", list_f(&pkg::replaces)},
      {"GROUPS", list_f(&pkg::groups)},
      {"LICENSE", list_f(&pkg::license)},
      {"BACKUP", list_f(&pkg::backup)},
  };
  return keys;
}

// for_each_line never passes an empty line, so front and back always exist; a lone "%" counts as a
// header with an empty key.
bool is_header(std::string_view line) { return line.front() == '%' && line.back() == '%'; }

}  // namespace

// List fields gain one element per value line, while scalar fields are overwritten, so with two
// lines under NAME the second wins.
void set_field(pkg& p, const pkg_field& f, std::string_view value) {
  switch (f.kind) {
    case F_STR: p.*f.str = value; break;
    case F_U64: p.*f.u64 = text_u64(value); break;
    case F_I64: p.*f.i64 = text_i64(value); break;
    case F_I32: p.*f.i32 = static_cast<int>(text_i64(value)); break;
    case F_LIST: (p.*f.list).emplace_back(value); break;
  }
}

void desc_section(std::string& out, std::string_view key, std::string_view value) {
  out += '%';
  out += key;
  out += "%\n";
  out += value;
  out += "\n\n";
}

// Example: "%NAME%\nfoo\n\n%DEPENDS%\na\nb\n" sets name to foo and depends to {a, b}. Lines before
// the first header, or under an unknown header, are dropped until a known header comes.
void desc_parse(pkg& p, std::string_view text) {
  const auto& keys = desc_keys();
  const pkg_field* cur = nullptr;  // null: before any header, or unknown key
  for_each_line(text, [&](std::string_view line) {
    if (is_header(line)) {
      std::string_view key = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
      auto it = keys.find(key);
      cur = it == keys.end() ? nullptr : &it->second;
    } else if (cur) {
      set_field(p, *cur, line);
    }
  });
}
