// Matching the file lists of one files database against the -F target.
#include <cstdio>
#include <utility>
#include "core/files.h"
#include "pkgdb/pkg.h"
#include "vorka/files.h"

// Example: "foo-bar-1.2-3" has its last "-" at 11 and the one before at 7, giving name "foo-bar"
// and version "1.2-3"; "foo-1" has no earlier "-", so the whole text is the name.
name_version split_pkg_dir(std::string_view dir) {
  size_t last = dir.rfind('-');
  size_t second = last == std::string_view::npos || last == 0 ? std::string_view::npos
                                                             : dir.rfind('-', last - 1);
  if (second == std::string_view::npos || second == 0) return {dir, {}};
  return {dir.substr(0, second), dir.substr(second + 1)};
}

namespace {

std::string_view entry_dir(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  // Stripping "./" lets "./foo-1-1/files" yield "foo-1-1".
  if (dir.starts_with("./")) dir.remove_prefix(2);
  return dir;
}

bool line_hit(const files_ctx& ctx, std::string_view line) {
  if (ctx.exact) return line == ctx.target;
  return rematch(ctx.regex.get(), std::string(line));
}

}  // namespace

int files_cb(const tar_entry& e, FILE* fp, const files_ctx& ctx) {
  if (e.type != TAR_REG) return 0;
  // A member that is not "files" has its data skipped by size, so the next header is read from the
  // right offset.
  if (path_tail(e.path) != "files") {
    tar_skip(fp, e.size);
    return 0;
  }
  std::string data;
  // A member that cannot be read whole is passed over and the walk continues.
  if (tar_read_all(fp, e.size, data) < 0) return 0;
  name_version nv = split_pkg_dir(entry_dir(e.path));
  std::string name(nv.name), version(nv.version);
  bool header = true;
  for_each_line(data, [&](std::string_view line) {
    // exchange is true only for the first line, so the first line is never matched, and neither is
    // any line starting with "%".
    if (std::exchange(header, false) || line.starts_with('%') || !line_hit(ctx, line)) return;
    if (ctx.quiet) std::printf("%s\n", name.c_str());
    else std::printf("%.*s is owned by %s %s\n", static_cast<int>(line.size()), line.data(),
                     name.c_str(), version.c_str());
  });
  return 0;
}
