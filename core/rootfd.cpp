/*
 * Opens and creates paths beneath an installation root through openat2 with RESOLVE_IN_ROOT, so
 * absolute links and ".." resolve against the root rather than the host. root_mkdirs walks a
 * relative path level by level, opening each prefix through root_open and creating missing levels
 * with mkdirat in their opened parent. create_fresh takes a directory descriptor and replaces one
 * entry in it with a new, exclusively created file.
 */
#include "core/rootfd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int openat2_in(int dirfd, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
  // openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is given, so mode is cleared
  // otherwise.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  // RESOLVE_NO_MAGICLINKS also refuses /proc-style magic links, which could lead outside the root.
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, dirfd, path, &how, sizeof how));
  } while (fd < 0 && errno == EAGAIN);
  return fd;
}

std::string strip_leading(const std::string& rel) {
  size_t i = rel.find_first_not_of('/');
  // An empty or all-slash rel names the root itself, ".".
  return i == std::string::npos ? std::string(".") : rel.substr(i);
}

}  // namespace

unique_fd root_open(const std::string& root, const std::string& rel, int flags, mode_t mode) {
  std::string r = strip_leading(rel);
  // With root "/" there is nothing to confine, so a plain open is used.
  if (root == "/") return unique_fd(::open(("/" + r).c_str(), flags | O_CLOEXEC, mode));
  // An O_PATH handle is enough to serve as the dirfd for openat2; the root must be a directory.
  unique_fd rootfd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!rootfd) return unique_fd();
  return unique_fd(openat2_in(rootfd.fd, r.c_str(), flags, mode));
}

unique_fd root_mkdirs(const std::string& root, const std::string& rel, mode_t mode) {
  std::string r = strip_leading(rel);
  // Create each level by resolving its parent inside the root, then mkdirat.
  size_t pos = 0;
  while (pos <= r.size()) {
    size_t slash = r.find('/', pos);
    if (slash == std::string::npos) slash = r.size();
    std::string level = r.substr(0, slash);
    // For "a/b/c" the loop tries "a", "a/b" and "a/b/c", creating only the levels that do not
    // open.
    if (!level.empty() && level != ".") {
      unique_fd d = root_open(root, level, O_PATH | O_DIRECTORY);
      if (!d) {
        size_t cut = level.rfind('/');
        std::string parent = cut == std::string::npos ? "." : level.substr(0, cut);
        std::string leaf = cut == std::string::npos ? level : level.substr(cut + 1);
        unique_fd p = root_open(root, parent, O_PATH | O_DIRECTORY);
        if (!p) return unique_fd();
        // EEXIST is accepted because the entry may have appeared since the failed open; whether it
        // is a usable directory is settled when a later open resolves through it.
        if (::mkdirat(p.fd, leaf.c_str(), mode) != 0 && errno != EEXIST) return unique_fd();
      }
    }
    pos = slash + 1;
  }
  return root_open(root, r, O_PATH | O_DIRECTORY);
}

unique_fd create_fresh(int dirfd, const std::string& name, mode_t mode) {
  // unlinkat without AT_REMOVEDIR removes a file or link without following it; a directory in the
  // way is reported as EEXIST, while other failures such as ENOENT go on to the create.
  if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno == EISDIR) {
    errno = EEXIST;
    return unique_fd();
  }
  // O_EXCL with O_NOFOLLOW fails rather than write through anything put back between the unlink
  // and the open.
  return unique_fd(::openat(dirfd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}
