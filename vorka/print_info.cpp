/*
 * Prints one package as aligned "label value" lines through info_line. info_str and info_list
 * substitute placeholder text for empty values. Dates go through info_date: an empty build date
 * shows "Unknown", while an empty install date drops that line entirely. The block ends with a
 * blank line.
 */
#include "vorka/print_info.h"
#include <cstdio>
#include <ctime>
#include "core/text.h"

namespace {

void info_line(const char* label, std::string_view value) {
  // The value is printed with an explicit length because a string_view need not be
  // null-terminated. The label is padded to 15 columns; every label used is at most 14 characters,
  // so at least one blank always follows it.
  std::printf("%-15s%.*s\n", label, static_cast<int>(value.size()), value.data());
}

void info_str(const char* label, const std::string& value, const char* none) {
  info_line(label, value.empty() ? std::string_view(none) : std::string_view(value));
}

// Entries separated by two blanks; "None" for an empty list.
void info_list(const char* label, const sv& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); i++) {
    // {"a", "b"} becomes "a  b".
    if (i > 0) text += "  ";
    text += list[i];
  }
  info_line(label, list.empty() ? std::string_view("None") : std::string_view(text));
}

}  // namespace

std::string info_date(int64_t t) {
  // 0 is treated as "no date", not as the epoch.
  if (t == 0) return {};
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  if (!localtime_r(&tt, &tm)) return {};
  char buf[64];
  // strftime returns 0 when the text does not fit, which yields an empty string.
  size_t n = std::strftime(buf, sizeof buf, "%a %d %b %Y %I:%M:%S %p %Z", &tm);
  return std::string(buf, n);
}

void print_info(const pkg& p, std::string_view repo) {
  info_line("Repository", repo.empty() ? std::string_view("local") : repo);
  info_line("Name", p.name);
  info_line("Version", p.version);
  info_str("Description", p.desc, "None");
  info_str("Architecture", p.arch, "None");
  info_str("URL", p.url, "None");
  info_list("Licenses", p.license);
  info_list("Groups", p.groups);
  info_list("Provides", p.provides);
  info_list("Depends On", p.depends);
  info_list("Optional Deps", p.optdepends);
  info_list("Conflicts With", p.conflicts);
  info_list("Replaces", p.replaces);
  info_str("Packager", p.packager, "Unknown Packager");
  info_str("Build Date", info_date(p.builddate), "Unknown");
  std::string installed = info_date(p.installdate);
  if (!installed.empty()) info_line("Install Date", installed);
  // Any non-zero reason is shown as a dependency.
  info_line("Install Reason", p.reason ? "Installed as a dependency" : "Explicitly installed");
  info_line("Installed Size", human(p.isize));
  info_line("Install Script", p.install.empty() ? "No" : "Yes");
  info_line("Validated By", p.sha256sum.empty() ? "None" : "SHA-256 Sum");
  std::printf("\n");
}
