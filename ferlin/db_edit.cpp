// Adding package files to and removing names from the database in memory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "core/diag.h"
#include "core/files.h"
#include "core/sha256.h"
#include "ferlin/ferlin.h"
#include "pkgdb/pkgfile.h"

namespace {

// A package record for the file at path with its file name, digest and
// size; null after a warning.
std::unique_ptr<pkg> load_package(const std::string& path) {
  // The record comes from pkg_load_file. The file name, digest and compressed size set below are
  // taken from the file on disk.
  auto p = pkg_load_file(path, 0);
  if (!p) {
    warnx("ferlin: %s: not a package", path.c_str());
    return nullptr;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    warnx("ferlin: stat %s: %s", path.c_str(), std::strerror(errno));
    return nullptr;
  }
  auto sum = sha256_file(path);
  if (!sum) {
    warnx("ferlin: %s: %s", path.c_str(), std::strerror(errno ? errno : EIO));
    return nullptr;
  }
  p->filename = std::string(path_tail(path));
  p->sha256sum = *sum;
  p->csize = static_cast<uint64_t>(st.st_size);
  return p;
}

// Entries share a slot when their names match and their architectures match or either is empty. So
// a new foo built for x86_64 replaces an old foo that has no arch.
bool same_slot(const pkg& old, const pkg& p) {
  return old.name == p.name && (old.arch == p.arch || old.arch.empty() || p.arch.empty());
}

// Only the first matching entry is replaced, and it keeps its position. The written database
// therefore keeps its order.
void db_put(pkg_list& db, std::unique_ptr<pkg> p) {
  for (auto& old : db)
    if (same_slot(*old, *p)) {
      old = std::move(p);
      return;
    }
  db.push_back(std::move(p));
}

}  // namespace

int db_add(pkg_list& db, const sv& files) {
  for (const auto& path : files) {
    auto p = load_package(path);
    // One bad file stops the whole add, and ferlin_run then returns without writing anything.
    if (!p) return -1;
    // The name is copied before p is moved into db.
    std::string filename = p->filename;
    db_put(db, std::move(p));
    if (!qmode) std::printf("ferlin: %s\n", filename.c_str());
  }
  return 0;
}

int db_remove(pkg_list& db, const sv& names) {
  size_t before = db.size();
  std::erase_if(db, [&](const std::unique_ptr<pkg>& p) { return sv_has(names, p->name); });
  // Every entry whose name is listed is dropped, duplicates included. Names that match nothing add
  // nothing to the count.
  return static_cast<int>(before - db.size());
}
