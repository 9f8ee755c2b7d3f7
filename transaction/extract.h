// Extraction of one package archive under the installation root.
#pragma once
#include <cstdio>
#include <string_view>
#include "archive/archive.h"
#include "archive/tar.h"
#include "core/strlist.h"
#include "pkgdb/pkg.h"
#include "transaction/rootfs.h"

// Set when a library path was written or deleted; the driver then rebuilds
// the library cache once at the end of the transaction.
extern int LD_NEEDED;

// What extract_cb works on: the package (its files list is filled here) and
// the hard links to retry after the walk, as pairs of archive paths.
struct extract_ctx {
  pkg* p = nullptr;
  sv hardlinks;
  // The directory of the last file written, kept open for the next one
  // in the same directory; forgotten whenever a link or directory entry
  // may have changed the tree.
  std::string last_parent;
  rfs_loc last;
};

// How extract_pkg ended.
enum { EXTRACT_OK = 0, EXTRACT_CANNOT_OPEN = -1, EXTRACT_DAMAGED = -2, EXTRACT_WRITE_FAILED = -3 };

// 1 for a member path that the package may not install: metadata and
// "./" members are left to the caller (name_hidden).
int path_unsafe(std::string_view f);
// 1 for a member name starting with "." (metadata, "./" paths).
inline int name_hidden(std::string_view f) { return !f.empty() && f[0] == '.'; }
// 1 for a path under usr/lib/, lib/ or usr/local/lib/.
int is_lib_path(std::string_view f);
// 1 when f is a protected path of p (backup list or NoUpgrade).
int path_protected(const pkg& p, const std::string& f);
// 1 when the file rel on disk carries the digest that mtree records for f.
int file_matches_mtree(const std::string& mtree, const std::string& f, std::string_view rel);

// Gives a decompressor's pipe room for a large burst of data.
void widen_pipe(archive_stream& a);
// Reads the rest of the stream (the padding after the end-of-archive
// block), so that a decompressor ends by itself rather than by a broken
// pipe, then closes it: 1 when the walk or the decompressor shows the
// archive damaged, else 0.
int archive_damaged(archive_stream& a, tar_end end);

// Writes one archive entry under the root. Always 0: a problem with one
// entry is a warning and the entry is skipped.
int extract_cb(const tar_entry& e, FILE* fp, extract_ctx& ctx);
// Makes the hard links that failed during the walk, warning about those
// that fail again, and empties the list.
void extract_hardlinks(extract_ctx& ctx);
// Replaces p's files with what the archive at p.file_path puts on disk.
// EXTRACT_DAMAGED when the data ends inside a member, a header is not a
// tar header, or the decompressor fails (what was written stays);
// EXTRACT_WRITE_FAILED when some file's data could not be written in full.
int extract_pkg(pkg& p);
