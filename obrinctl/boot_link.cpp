/*
 * Maintains boot autostart links. cmd_enable first makes sure boot.d exists through mkdirs, then
 * creates or removes the relative link and turns any error into a message.
 */
#include "obrinctl/boot_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int mkdir_one(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return 0;
  int e = errno;
  struct stat st;
  // stat follows links, so an existing directory or a link to one counts as made. Any other
  // existing entry returns EEXIST.
  if (e == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return e;
}

std::string failure(const std::string& what, const std::string& path, int errnum) {
  return what + " " + path + ": " + std::strerror(errnum);
}

}  // namespace

int mkdirs(const std::string& path, std::string& failed) {
  // Each prefix ending before a slash is made in turn: for "/a/b" that is "/a" and then "/a/b".
  // Leading slashes are skipped, so "/" itself is never made.
  size_t i = path.find_first_not_of('/');
  while (i != std::string::npos) {
    i = path.find('/', i);
    if (i == std::string::npos) break;
    std::string part = path.substr(0, i);
    if (int e = mkdir_one(part); e != 0) {
      failed = part;
      return e;
    }
    ++i;
  }
  if (int e = mkdir_one(path); e != 0) {
    failed = path;
    return e;
  }
  return 0;
}

int valid_service_name(const std::string& service) {
  return !service.empty() && service != "." && service != ".." &&
         service.find('/') == std::string::npos;
}

int cmd_enable(const std::string& svc_dir, const std::string& service, bool enable,
               std::string& message) {
  std::string dir = svc_dir + "/boot.d";
  std::string failed;
  if (int e = mkdirs(dir, failed); e != 0) {
    message = failure("cannot create", failed, e);
    return -1;
  }
  std::string link = dir + "/" + service;
  std::string target = "../" + service;
  int rc = enable ? ::symlink(target.c_str(), link.c_str()) : ::unlink(link.c_str());
  // errno is taken at once, before anything else can change it. It matters only when rc is not 0.
  int e = errno;
  if (rc == 0 || e == (enable ? EEXIST : ENOENT)) return 0;
  message = failure(enable ? "symlink" : "unlink", link, e);
  return -1;
}
