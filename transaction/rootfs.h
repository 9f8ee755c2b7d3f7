// File operations on root-relative paths that never leave the installation
// root (CF.root): every directory on the way resolves as inside the root,
// links included (an absolute link target counts from the root), and the
// last component is not followed unless an operation says so. With the
// root "/" this is ordinary path resolution. None of these print anything.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include "core/fd.h"

// The directory that holds a path, and the path's last component.
struct rfs_loc {
  unique_fd dir;
  std::string leaf;
  explicit operator bool() const { return static_cast<bool>(dir); }
};

// Opens the parent directory of rel (trailing "/" ignored); invalid when
// it cannot be reached or rel names no entry ("", ".", "..").
rfs_loc rfs_locate(std::string_view rel);
// Status of rel itself, a final link not followed: 0 / -1.
int rfs_lstat(std::string_view rel, struct stat& st);
// 1 if rel names anything (a dangling link too).
int rfs_exists(std::string_view rel);
// 1 if rel, following links inside the root, is a directory.
int rfs_is_dir(std::string_view rel);
// Opens rel, a final link followed inside the root (unless O_NOFOLLOW).
unique_fd rfs_open(std::string_view rel, int flags, mode_t mode = 0);
// Creates rel and its missing levels with mode: 0 / -1.
int rfs_mkdirp(std::string_view rel, mode_t mode);
// Removes what the location names: a file or link is unlinked (never
// followed), a directory only when empty. 0 when nothing is left there.
int rfs_remove_at(const rfs_loc& at);
// Digest of the file rel (links followed inside the root), or nullopt.
std::optional<std::string> rfs_sha256(std::string_view rel);
// Digest of an open file from its current offset, or nullopt on a read error.
std::optional<std::string> fd_sha256(int fd);
