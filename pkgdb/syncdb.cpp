/*
 * Loads repository databases into the shared SYNC list. syncdb_load walks one archive, sync_cb
 * turns each desc member into a record, and sync_load_all rebuilds SYNC from the configured
 * repositories in their order. sync_find looks names up through a private pkg_index, which is
 * reset each time SYNC is filled.
 */
#include "pkgdb/syncdb.h"

#include "archive/archive.h"
#include "archive/tar.h"
#include "core/diag.h"
#include "core/files.h"
#include "pkgdb/pkg_index.h"

std::optional<pkg_list> SYNC;

namespace {

pkg_index& sync_index() {
  static pkg_index ix;
  return ix;
}

}  // namespace

int sync_cb(const tar_entry& e, FILE* fp, const repo& r, pkg_list& out) {
  if (e.type != TAR_REG) return 0;
  if (path_tail(e.path) != "desc") {
    tar_skip(fp, e.size);
    return 0;
  }
  std::string text;
  // A desc that cannot be read, or that lacks a name or version, is left out; returning 0 keeps
  // the walk going.
  if (tar_read_all(fp, e.size, text) < 0) return 0;
  auto p = pkg_new();
  desc_parse(*p, text);
  if (p->name.empty() || p->version.empty()) return 0;
  p->repo_name = r.name;
  out.push_back(std::move(p));
  return 0;
}

int syncdb_load(const std::string& path, const repo& r) {
  auto a = archive_open(path);
  if (!a) {
    warnx("cannot open db %s", path.c_str());
    return -1;
  }
  if (!SYNC) SYNC.emplace();
  index_reset(sync_index());
  pkg_list& out = *SYNC;
  // A damaged archive ends the walk early; the packages read so far stay.
  int rc = tar_stream(a->fp, [&](const tar_entry& e, FILE* fp) { return sync_cb(e, fp, r, out); });
  archive_close(*a);
  return rc;
}

void sync_load_all() {
  SYNC.emplace();
  index_reset(sync_index());
  for (size_t i = 0; i < CF.repos.size(); i++) {
    std::string path = CF.dbpath + "/sync/" + CF.repos[i].name + ".db";
    if (!exists(path)) continue;
    size_t before = SYNC->size();
    syncdb_load(path, CF.repos[i]);
    // This repository's records sit at positions [before, size). For example, if the second repo
    // adds 3 records to 10, positions 10 to 12 get repo_index 1.
    for (size_t j = before; j < SYNC->size(); j++) (*SYNC)[j]->repo_index = static_cast<int>(i);
  }
}

pkg* sync_find(std::string_view name) {
  if (!SYNC) return nullptr;
  return index_find(sync_index(), *SYNC, name);
}
