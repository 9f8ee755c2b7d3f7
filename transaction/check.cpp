/*
 * Checks, before a transaction changes anything, whether any non-directory path that a package to
 * install would write is already claimed by another package in the transaction, by an installed
 * package that stays, or by an unowned file on disk, and whether there is room for the new
 * packages. Package contents come from a single walk over each archive (walk_contents with
 * contents_cb), which both pkg_read_contents and pkg_load_contents use. trans_check_conflicts
 * first fills any missing file lists through load_contents, then builds three indexes and tests
 * each path against them in a fixed order. The string_view keys of those indexes point into the
 * packages' files vectors, so those lists must not change while the maps are in use.
 */
#include "transaction/check.h"

#include <algorithm>
#include <cstdio>
#include <sys/statvfs.h>
#include <unordered_map>
#include <unordered_set>

#include "archive/archive.h"
#include "archive/tar.h"
#include "config/conf.h"
#include "core/files.h"
#include "core/text.h"
#include "pkgdb/localdb.h"
#include "pkgdb/pkgfile.h"
#include "transaction/extract.h"
#include "transaction/rootfs.h"

namespace {

// These metadata members are handed to load_cb rather than listed as files.
bool is_meta(const std::string& f) { return f == ".PKGINFO" || f == ".INSTALL" || f == ".MTREE"; }
bool is_dir_path(const std::string& f) { return !f.empty() && f.back() == '/'; }

// The member paths of an archive as extraction records them.
int contents_cb(const tar_entry& e, FILE* fp, std::unique_ptr<pkg>& meta, sv& files) {
  // Data of other regular members must be skipped so that the stream reaches the next header.
  if (e.type == TAR_REG && is_meta(e.path)) return load_cb(e, fp, meta, 0);
  if (e.type == TAR_REG) tar_skip(fp, e.size);
  // Hidden and unsafe names are dropped exactly as extract_cb drops them, so the list matches what
  // extraction records.
  if (name_hidden(e.path) || path_unsafe(e.path)) return 0;
  files.push_back(e.type == TAR_DIR ? path_slash(e.path) : e.path);
  return 0;
}

bool in_refs(const pkg_refs& list, const pkg* p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

// Installed packages that stay: the first owner of each path, LOCAL order.
std::unordered_map<std::string_view, const pkg*> local_owners(const txn& t) {
  std::unordered_map<std::string_view, const pkg*> owners;
  if (!LOCAL) return owners;
  for (const std::unique_ptr<pkg>& l : *LOCAL) {
    // Files of packages being removed do not count as owned. emplace keeps the first owner, so
    // when two packages list a path the earlier one in LOCAL wins.
    if (in_refs(t.to_remove, l.get())) continue;
    for (const std::string& f : l->files)
      if (!is_dir_path(f)) owners.emplace(f, l.get());
  }
  return owners;
}

// Paths of the packages that the transaction removes before extracting.
std::unordered_set<std::string_view> leaving_paths(const txn& t) {
  std::unordered_set<std::string_view> paths;
  for (const pkg* r : t.to_remove)
    for (const std::string& f : r->files) paths.insert(f);
  return paths;
}

// Every package of to_install that lists each path, in order, once each.
std::unordered_map<std::string_view, std::vector<const pkg*>> txn_paths(const txn& t) {
  std::unordered_map<std::string_view, std::vector<const pkg*>> paths;
  for (const pkg* p : t.to_install)
    for (const std::string& f : p->files) {
      if (is_dir_path(f)) continue;
      std::vector<const pkg*>& v = paths[f];
      // One package's files are walked together, so comparing with the last entry is enough to
      // keep each package once. Two different packages give a vector of size 2, which is a
      // conflict.
      if (v.empty() || v.back() != p) v.push_back(p);
    }
  return paths;
}

// 1 when what lies at f on disk may be replaced without asking anybody.
int disk_allows(const pkg& p, const std::string& f) {
  struct stat st;
  // A missing path or a real directory leaves nothing to replace; the same holds for a symlink
  // that leads to a directory.
  if (rfs_lstat(f, st) != 0 || S_ISDIR(st.st_mode)) return 1;
  if (S_ISLNK(st.st_mode) && rfs_is_dir(f)) return 1;
  // A file there is otherwise allowed only by an overwrite glob, p's backup list or NoUpgrade.
  return glob_hit(CF.overwrite, f) || sv_has(p.backup, f) || glob_hit(CF.noupgrade, f);
}

int load_contents(txn& t) {
  for (pkg* p : t.to_install) {
    // Packages that already have a file list (as from pkg_load_contents) or that have no archive
    // are left alone.
    if (!p->files.empty() || p->file_path.empty()) continue;
    int r = pkg_read_contents(*p);
    // -2 means a damaged archive; any other nonzero result, such as -1 for an unopenable file, is
    // reported as unreadable.
    if (r == -2) {
      std::fprintf(stderr, "error: %s: package archive is damaged\n", p->name.c_str());
      return -1;
    }
    if (r != 0) {
      const std::string& shown = p->filename.empty() ? p->name : p->filename;
      std::fprintf(stderr, "error: cannot read package %s\n", shown.c_str());
      return -1;
    }
  }
  return 0;
}

}  // namespace

namespace {

// One walk over a package archive: its .PKGINFO record with scriptlet and
// MTREE text, and its member paths. 0; -1 unopenable; -2 damaged.
int walk_contents(const std::string& path, std::unique_ptr<pkg>& meta, sv& files) {
  std::unique_ptr<archive_stream> a = archive_open(path);
  if (!a) return -1;
  widen_pipe(*a);
  tar_end end = TAR_END_EOF;
  tar_stream(a->fp, [&](const tar_entry& e, FILE* fp) { return contents_cb(e, fp, meta, files); },
             &end);
  // archive_damaged drains the rest of the stream and closes it, so the decompressor's exit status
  // counts too.
  return archive_damaged(*a, end) ? -2 : 0;
}

}  // namespace

int pkg_read_contents(pkg& p) {
  std::unique_ptr<pkg> meta = pkg_new();
  sv files;
  if (int r = walk_contents(p.file_path, meta, files)) return r;
  // Only empty fields are filled. The name, version and other metadata read into meta are not
  // copied to p.
  if (p.files.empty()) p.files = std::move(files);
  if (p.install.empty()) p.install = std::move(meta->install);
  if (p.mtree.empty()) p.mtree = std::move(meta->mtree);
  if (p.backup.empty()) p.backup = std::move(meta->backup);
  return 0;
}

std::unique_ptr<pkg> pkg_load_contents(const std::string& path) {
  std::unique_ptr<pkg> meta = pkg_new();
  sv files;
  int r = walk_contents(path, meta, files);
  // Only a file that cannot be opened, or one without a name and version, yields null. A damaged
  // one still yields its metadata.
  if (r == -1 || meta->name.empty() || meta->version.empty()) return nullptr;
  meta->file_path = path;
  // A damaged archive keeps an empty list: the conflict check reads it
  // again and reports it before anything changes.
  if (r == 0) meta->files = std::move(files);
  return meta;
}

int trans_check_conflicts(txn& t) {
  if (load_contents(t) != 0) return -1;
  auto owners = local_owners(t);
  auto leaving = leaving_paths(t);
  auto shipped = txn_paths(t);
  int failed = 0;
  for (const pkg* p : t.to_install) {
    for (const std::string& f : p->files) {
      if (is_dir_path(f)) continue;
      // operator[] finds the entry here: txn_paths inserted every non-directory path of
      // to_install.
      const std::vector<const pkg*>& same = shipped[f];
      // Each clash is printed from both sides: once while checking p and once while checking q.
      // continue skips the owner and disk tests for that path.
      if (same.size() > 1) {
        for (const pkg* q : same)
          if (q != p)
            std::fprintf(stderr, "error: failed to commit transaction (%s and %s both contain %s)\n",
                         p->name.c_str(), q->name.c_str(), f.c_str());
        failed = 1;
        continue;
      }
      auto o = owners.find(f);
      if (o != owners.end()) {
        // An installed package with the same name is the version being replaced, so its paths may
        // be taken over.
        if (o->second->name == p->name || glob_hit(CF.overwrite, f)) continue;
        std::fprintf(stderr, "error: failed to commit transaction (%s exists in both '%s' and '%s')\n",
                     f.c_str(), o->second->name.c_str(), p->name.c_str());
        failed = 1;
        continue;
      }
      // Paths of removed packages will be gone before extraction starts.
      if (leaving.count(f) || disk_allows(*p, f)) continue;
      std::fprintf(stderr, "error: failed to commit transaction (%s exists on filesystem)\n",
                   f.c_str());
      failed = 1;
    }
  }
  return failed ? -1 : 0;
}

int trans_check_space(const txn& t) {
  if (!CF.checkspace || t.to_install.empty()) return 0;
  uint64_t need = 0;
  for (const pkg* p : t.to_install) need += p->isize;
  // When no package states an installed size, there is nothing to measure.
  if (need == 0) return 0;
  struct statvfs vfs;
  // On "/" the file system holding /usr is measured, falling back to the root itself. If both
  // statvfs calls fail, the check passes.
  std::string where = CF.root == "/" ? "/usr" : CF.root;
  if (statvfs(where.c_str(), &vfs) != 0 && statvfs(CF.root.c_str(), &vfs) != 0) return 0;
  // Free space is the blocks available to unprivileged users times the block size: 1000 blocks of
  // 4096 give 4096000 bytes.
  uint64_t have = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_bsize;
  if (have >= need) return 0;
  std::fprintf(stderr, "error: failed to commit transaction (not enough free space: need %llu, have %llu)\n",
               static_cast<unsigned long long>(need), static_cast<unsigned long long>(have));
  return -1;
}
