// The entry text that a repository database holds for each package.
#include <cinttypes>
#include "core/diag.h"
#include "ferlin/ferlin.h"

namespace {

// Each field is written as "%KEY%", then the value on its own line, then an empty line, for
// example "%NAME%\nfoo\n\n".
void field(std::string& out, const char* key, const std::string& value) {
  out += '%';
  out += key;
  out += "%\n";
  out += value;
  out += "\n\n";
}

// Optional fields are left out entirely when empty, unlike those written with field.
void field_if(std::string& out, const char* key, const std::string& value) {
  if (!value.empty()) field(out, key, value);
}

}  // namespace

void list_emit(std::string& out, const char* key, const sv& list) {
  if (list.empty()) return;
  out += '%';
  out += key;
  out += "%\n";
  for (const auto& s : list) {
    out += s;
    out += '\n';
  }
  out += '\n';
}

// FILENAME, NAME, VERSION, BUILDDATE, SIZE and CSIZE are always written. An empty name or version
// gives an empty value line. All list fields follow the single-value fields.
std::string entry_text(const pkg& p) {
  std::string out;
  // A record without a file name gets "unknown", so this field is never empty.
  field(out, "FILENAME", p.filename.empty() ? "unknown" : p.filename);
  field(out, "NAME", p.name);
  field_if(out, "BASE", p.base);
  field(out, "VERSION", p.version);
  field_if(out, "DESC", p.desc);
  field_if(out, "URL", p.url);
  field_if(out, "ARCH", p.arch);
  // Numbers are written in decimal: BUILDDATE as signed, the two sizes as unsigned.
  field(out, "BUILDDATE", xasprintf("%" PRId64, p.builddate));
  field_if(out, "PACKAGER", p.packager);
  field(out, "SIZE", xasprintf("%" PRIu64, p.isize));
  field(out, "CSIZE", xasprintf("%" PRIu64, p.csize));
  field_if(out, "SHA256SUM", p.sha256sum);
  field_if(out, "PGPSIG", p.pgpsig);
  list_emit(out, "GROUPS", p.groups);
  list_emit(out, "LICENSE", p.license);
  list_emit(out, "REPLACES", p.replaces);
  list_emit(out, "DEPENDS", p.depends);
  list_emit(out, "OPTDEPENDS", p.optdepends);
  list_emit(out, "CONFLICTS", p.conflicts);
  list_emit(out, "PROVIDES", p.provides);
  list_emit(out, "MAKEDEPENDS", p.makedepends);
  list_emit(out, "CHECKDEPENDS", p.checkdepends);
  return out;
}
