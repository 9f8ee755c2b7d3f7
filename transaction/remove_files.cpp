/*
 * Removes a package's recorded paths under the installation root. Paths also recorded by a package
 * in others are skipped. Plain files are removed as they are met, and changed backup files are
 * renamed aside instead. Directory entries, marked by a trailing "/", are collected and removed
 * afterwards, deepest first.
 */
#include "transaction/remove_files.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "config/conf.h"
#include "transaction/extract.h"
#include "transaction/rootfs.h"

namespace {

// Renames a changed backup file to "<f>.vorkasave"; 1 when it was kept so.
int save_backup(const pkg& p, const std::string& f) {
  // 0 means delete normally: with nosave set, for a path outside the backup list, or when the file
  // still matches its MTREE entry, an unchanged backup file is simply removed.
  if (CF.nosave || !sv_has(p.backup, f) || file_matches_mtree(p.mtree, f, f)) return 0;
  std::string s = f + ".vorkasave";
  rfs_loc from = rfs_locate(f);
  rfs_loc to = rfs_locate(s);
  if (from && to) {
    unlinkat(to.dir.fd, to.leaf.c_str(), 0);
    renameat(from.dir.fd, from.leaf.c_str(), to.dir.fd, to.leaf.c_str());
  }
  std::printf("warning: %s saved as %s.vorkasave\n", f.c_str(), f.c_str());
  return 1;
}

void remove_file(const pkg& p, const std::string& f) {
  struct stat st;
  rfs_loc at = rfs_locate(f);
  // A path already gone is skipped; the status is taken without following a final link, so a
  // dangling link is still removed.
  if (!at || fstatat(at.dir.fd, at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (save_backup(p, f)) return;
  unlinkat(at.dir.fd, at.leaf.c_str(), 0);
  // Removing a file on a library path sets LD_NEEDED.
  if (is_lib_path(f)) LD_NEEDED = 1;
}

void remove_dirs(std::vector<const std::string*>& dirs) {
  // Longest path first puts children before parents, e.g. "usr/lib/x/" (10 chars) before
  // "usr/lib/" (8), so a parent is tried only after its children; a directory still holding
  // entries makes AT_REMOVEDIR fail, which is ignored.
  std::stable_sort(dirs.begin(), dirs.end(), [](const std::string* a, const std::string* b) {
    return a->size() > b->size();
  });
  for (const std::string* d : dirs) {
    rfs_loc at = rfs_locate(*d);
    if (at) unlinkat(at.dir.fd, at.leaf.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

void remove_paths(const pkg& p, const sv& paths, const owner_index& others) {
  std::vector<const std::string*> dirs;
  for (const std::string& f : paths) {
    if (owners_has(others, f)) continue;
    if (!f.empty() && f.back() == '/') dirs.push_back(&f);
    else remove_file(p, f);
  }
  remove_dirs(dirs);
}

void remove_pkg_files(const pkg& p, const owner_index& others) { remove_paths(p, p.files, others); }
