/*
 * Resolves root-relative paths without leaving CF.root: outside root "/" every open goes through
 * openat2 with RESOLVE_IN_ROOT from a cached O_PATH handle of the root, and with root "/" it goes
 * through plain open. Most operations first call rfs_locate, which opens the parent directory in
 * this way and keeps the last component. They then act with the *at calls on that pair, so the
 * final component is only followed where an operation opens it. The two digest helpers stream a
 * descriptor through the SHA-256 state.
 */
#include "transaction/rootfs.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/rootfd.h"
#include "core/sha256.h"

namespace {

// The root directory, opened once per root.
int root_dir_fd() {
  // Cached across calls; reopened when CF.root changes or when the last open failed, so a failed
  // open is retried on every call.
  static std::string opened;
  static unique_fd fd;
  if (!fd || opened != CF.root) {
    fd = unique_fd(open(CF.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    opened = CF.root;
  }
  return fd.fd;
}

// Opens rel from the root directory, every link resolved inside the root.
unique_fd open_in_root(const std::string& rel, int flags, mode_t mode) {
  // The leading "/" makes "etc/x" open "/etc/x"; the kernel's own root already confines
  // resolution.
  if (CF.root == "/") return unique_fd(open(("/" + rel).c_str(), flags | O_CLOEXEC, mode));
  int dirfd = root_dir_fd();
  if (dirfd < 0) return unique_fd();
  open_how how{};
  how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
  // openat2 rejects a nonzero mode unless O_CREAT is given, so mode is passed only then.
  how.mode = (flags & O_CREAT) ? mode : 0;
  // RESOLVE_IN_ROOT makes "..", absolute paths and absolute link targets count from dirfd;
  // RESOLVE_NO_MAGICLINKS refuses /proc-style magic links.
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  return unique_fd(static_cast<int>(fd));
}

std::string_view trim_slashes(std::string_view rel) {
  while (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  return rel;
}

}  // namespace

rfs_loc rfs_locate(std::string_view rel) {
  rfs_loc loc;
  rel = trim_slashes(rel);
  size_t cut = rel.rfind('/');
  // Example: "usr/lib/libx.so/" trims to "usr/lib/libx.so", cut is 7, parent "usr/lib", leaf
  // "libx.so"; "etc" has no "/" and gets parent ".".
  std::string parent = cut == std::string_view::npos ? "." : std::string(rel.substr(0, cut));
  loc.leaf = std::string(cut == std::string_view::npos ? rel : rel.substr(cut + 1));
  // "" and "/" trim to an empty leaf; returning with dir unset makes the location false, and errno
  // tells callers why.
  if (loc.leaf.empty() || loc.leaf == "." || loc.leaf == "..") {
    errno = EINVAL;
    return loc;
  }
  loc.dir = open_in_root(parent, O_PATH | O_DIRECTORY, 0);
  return loc;
}

int rfs_lstat(std::string_view rel, struct stat& st) {
  rfs_loc at = rfs_locate(rel);
  if (!at) return -1;
  return fstatat(at.dir.fd, at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW);
}

int rfs_exists(std::string_view rel) {
  struct stat st;
  return rfs_lstat(rel, st) == 0 ? 1 : 0;
}

int rfs_is_dir(std::string_view rel) {
  // O_PATH without O_NOFOLLOW follows a final link inside the root, unlike rfs_lstat.
  unique_fd fd = rfs_open(rel, O_PATH);
  struct stat st;
  return fd && fstat(fd.fd, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

unique_fd rfs_open(std::string_view rel, int flags, mode_t mode) {
  std::string_view r = trim_slashes(rel);
  // An empty path after trimming names the root itself, opened as ".".
  return open_in_root(r.empty() ? "." : std::string(r), flags, mode);
}

int rfs_mkdirp(std::string_view rel, mode_t mode) {
  std::string_view r = trim_slashes(rel);
  if (r.empty()) return 0;
  // An existing directory, or a link resolving to one inside the root, returns 0 without calling
  // root_mkdirs.
  if (open_in_root(std::string(r), O_PATH | O_DIRECTORY, 0)) return 0;  // already there
  return root_mkdirs(CF.root, std::string(r), mode) ? 0 : -1;
}

int rfs_remove_at(const rfs_loc& at) {
  if (!at) return -1;
  const char* leaf = at.leaf.c_str();
  // ENOENT counts as success because nothing is left there; unlinking a directory fails with
  // EISDIR on Linux or EPERM elsewhere, and only those two errors retry as an rmdir, which fails
  // on a non-empty directory.
  if (unlinkat(at.dir.fd, leaf, 0) == 0 || errno == ENOENT) return 0;
  if (errno != EISDIR && errno != EPERM) return -1;
  if (unlinkat(at.dir.fd, leaf, AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
  return -1;
}

std::optional<std::string> fd_sha256(int fd) {
  sha256_state st;
  sha_init(st);
  // One 64 KiB buffer per thread, reused by every call in that thread.
  static thread_local std::string buf(65536, '\0');
  for (;;) {
    ssize_t n = read(fd, buf.data(), buf.size());
    // EINTR is retried; the loop runs until read returns 0 at end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    sha_up(st, buf.data(), static_cast<size_t>(n));
  }
  return sha_fin(st);
}

std::optional<std::string> rfs_sha256(std::string_view rel) {
  unique_fd fd = rfs_open(rel, O_RDONLY);
  struct stat st;
  // Only regular files are hashed; a directory, device or unreachable path gives nullopt.
  if (!fd || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return fd_sha256(fd.fd);
}
