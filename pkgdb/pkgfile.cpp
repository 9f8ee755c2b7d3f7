/*
 * Reads a package archive one member at a time. load_cb fills one record from .PKGINFO, .INSTALL
 * and .MTREE, and can also collect the other regular paths as the file list. pkg_load_file accepts
 * the result only when it has a name and a version.
 */
#include "pkgdb/pkgfile.h"

#include "archive/archive.h"
#include "archive/tar.h"

namespace {

// .PKGINFO starts a fresh record; what members before it gave (scriptlet,
// MTREE text, file list) carries over, whatever the member order.
void take_pkginfo(std::unique_ptr<pkg>& p, std::string_view text) {
  auto fresh = pkginfo_parse(text);
  fresh->install = std::move(p->install);
  fresh->mtree = std::move(p->mtree);
  fresh->files = std::move(p->files);
  p = std::move(fresh);
}

}  // namespace

int load_cb(const tar_entry& e, FILE* fp, std::unique_ptr<pkg>& p, int with_files) {
  if (e.type != TAR_REG) return 0;
  const std::string& path = e.path;
  if (path == ".PKGINFO" || path == ".INSTALL" || path == ".MTREE") {
    std::string text;
    if (tar_read_all(fp, e.size, text) < 0) return 1;
    if (path == ".PKGINFO")
      take_pkginfo(p, text);
    else
      (path == ".INSTALL" ? p->install : p->mtree) = std::move(text);
    return 0;
  }
  // Paths that start with "." are the package's metadata members and stay out of the list; entries
  // that are not regular files were already dropped above.
  if (with_files && !path.empty() && path[0] != '.') p->files.push_back(path);
  tar_skip(fp, e.size);
  return 0;
}

std::unique_ptr<pkg> pkg_load_file(const std::string& path, int with_files) {
  auto a = archive_open(path);
  if (!a) return nullptr;
  auto p = pkg_new();
  tar_stream(a->fp, [&](const tar_entry& e, FILE* fp) { return load_cb(e, fp, p, with_files); });
  archive_close(*a);
  if (p->name.empty() || p->version.empty()) return nullptr;
  p->file_path = path;
  return p;
}
