// One URL to one file through "<target>.part".
#include "integrity/fetch.h"

#include <cstdio>
#include <unistd.h>

#include "config/conf.h"
#include "core/files.h"
#include "core/spawn.h"

namespace {

int transfer(const std::string& url, const std::string& part) {
  if (url.starts_with("file://") && CF.xfercommand.empty())
    return cp_file(url.substr(7), part);
  if (!CF.xfercommand.empty())
    return spawn_wait({"/bin/sh", "-c", xfer_command(CF.xfercommand, url, part)}) == 0 ? 0 : -1;
  return spawn_wait({"wget", "-q", "-O", part, url}) == 0 ? 0 : -1;
}

}  // namespace

int fetch_part(const std::string& url, const std::string& part) {
  // The old part file is removed first, so the exists check below reflects only this transfer.
  unlink(part.c_str());
  if (transfer(url, part) == 0 && exists(part)) return 0;
  unlink(part.c_str());
  return -1;
}

int fetch_url(const std::string& url, const std::string& target) {
  std::string part = target + ".part";
  size_t slash = target.rfind('/');
  // Creates the target's directory first. A target directly under the root, such as "/x", needs
  // none.
  if (slash != std::string::npos && slash > 0) mkdirp(target.substr(0, slash), 0755);
  if (fetch_part(url, part) != 0) return -1;
  if (std::rename(part.c_str(), target.c_str()) != 0) {
    unlink(part.c_str());
    return -1;
  }
  return 0;
}
