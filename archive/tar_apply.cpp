// Applying a member's metadata to the file system (used by extraction).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "archive/tar.h"
#include "core/files.h"

int tar_mkdir(const std::string& path, mode_t mode) {
  if (mode == 0) return mkdirp(path, 0755) == 0 ? 0 : -1;
  if (mkdirp(path, mode) != 0) return -1;
  chmod(path.c_str(), mode);  // existing directories and the umask both yield
  return 0;
}

void tar_apply_xattrs(const std::string& path, const std::vector<tar_xattr>& xattrs) {
  for (const auto& x : xattrs) lsetxattr(path.c_str(), x.name.c_str(), x.value.data(), x.value.size(), 0);
}

void tar_set_time(const std::string& path, int64_t mtime, int follow) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), ts, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}
