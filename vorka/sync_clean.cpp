// -Sc / -Scc: cleaning the package cache directories.
#include <dirent.h>
#include <cstdio>
#include <memory>
#include <string>
#include "config/conf.h"
#include "core/files.h"
#include "pkgdb/localdb.h"
#include "pkgdb/pkgfile.h"
#include "transaction/lock.h"
#include "vorka/sync.h"

namespace {

// Closes the directory on every exit path of clean_dir.
struct dir_closer {
  void operator()(DIR* d) const { closedir(d); }
};

bool candidate(std::string_view name) {
  // Requires ".pkg.tar." in the name, so "." and ".." and other stray files are never touched.
  return name.size() >= 10 && name.find(".pkg.tar.") != std::string_view::npos;
}

// Level 1 keeps a readable package file whose exact version is installed.
bool keep(const std::string& path) {
  // An unreadable file is not kept and is removed even at level 1.
  auto p = pkg_load_file(path, 0);
  if (!p) return false;
  const pkg* l = local_find(p->name);
  return l && l->version == p->version;
}

void clean_dir(const std::string& dir, int level) {
  if (!is_dir(dir)) return;
  std::unique_ptr<DIR, dir_closer> d(opendir(dir.c_str()));
  if (!d) return;
  while (struct dirent* de = readdir(d.get())) {
    if (!candidate(de->d_name)) continue;
    std::string path = dir + "/" + de->d_name;
    // Any level other than 1 removes every candidate file.
    if (level == 1 && keep(path)) continue;
    std::printf("removing %s\n", path.c_str());
    rmrf(path);
  }
}

}  // namespace

int op_clean() {
  // Files are removed only while the database lock is held.
  if (db_lock() != 0) return 1;
  localdb_ensure();
  for (const std::string& dir : CF.cachedir) clean_dir(dir, CF.clean);
  return 0;
}
