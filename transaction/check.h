// File conflict and free-space checks run before a transaction changes
// anything.
#pragma once
#include <memory>
#include <string>
#include "pkgdb/pkg.h"
#include "resolve/txn.h"

// Reads what p's archive would install: every member path as extraction
// records it (directories with one trailing "/"), the scriptlet, the MTREE
// text and, where p has none, the backup list of its .PKGINFO. Fills only
// what p lacks. 0; -1 when the file cannot be opened; -2 when its data
// ends inside a member or the decompressor fails.
int pkg_read_contents(pkg& p);
// A package file's record with its contents read as above, in one pass
// over the archive (so the conflict check need not read it again); null
// when the file is no package. A damaged archive gives the metadata only.
std::unique_ptr<pkg> pkg_load_contents(const std::string& path);
// 0 when no package to install collides with another package's file or an
// unowned file on disk; -1 after reporting every conflict, or at once when
// a package file cannot be read.
int trans_check_conflicts(txn& t);
// 0 when the root's file system can take the new packages (or the check
// is off or cannot be made); -1 after reporting a shortage.
int trans_check_space(const txn& t);
