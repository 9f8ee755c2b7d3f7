// Defaults that neither the command line nor the configuration file gave.
#include "config/conf.h"

namespace {

// A default location under root R: as written for "/", else R + path.
std::string under_root(const std::string& root, const char* path) {
  return root == "/" ? std::string(path) : root + path;
}

}  // namespace

void conf_paths() {
  const std::string root = CF.root.empty() ? "/" : CF.root;
  if (CF.architecture.empty()) machine_name(CF.architecture);
  if (CF.dbpath.empty()) CF.dbpath = under_root(root, "/var/lib/vorka");
  if (CF.cachedir.empty()) CF.cachedir.push_back(under_root(root, "/var/cache/vorka/pkg"));
  CF.primary_cache = CF.cachedir.front();
  if (CF.gpgdir.empty()) CF.gpgdir = under_root(root, "/etc/vorka.d/gnupg");
  if (CF.hookdir.empty()) CF.hookdir.push_back(under_root(root, "/etc/vorka.d/hooks"));
  CF.hookdir.push_back(under_root(root, "/usr/share/vorka/hooks"));
  if (CF.paralleldownloads < 1) CF.paralleldownloads = 1;
}
