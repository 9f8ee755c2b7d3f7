// Keyring search and the external signature verifier.
#include <dirent.h>
#include <memory>
#include <unistd.h>

#include "config/conf.h"
#include "core/diag.h"
#include "core/spawn.h"
#include "integrity/verify.h"

namespace {

constexpr const char* system_keyrings = "/usr/share/vorka/keyrings";

struct dir_closer {
  void operator()(DIR* d) const { closedir(d); }
};

bool keyring_name(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".gpg";
}

// The first "*.gpg" entry of dir in listing order, as "dir/name", or "".
std::string first_gpg(const std::string& dir) {
  std::unique_ptr<DIR, dir_closer> d(opendir(dir.c_str()));
  if (!d) return "";
  while (dirent* e = readdir(d.get())) {
    if (keyring_name(e->d_name)) return dir + "/" + e->d_name;
  }
  return "";
}

}  // namespace

std::string find_keyring() {
  if (!CF.gpgdir.empty()) {
    std::string pubring = CF.gpgdir + "/pubring.gpg";
    if (access(pubring.c_str(), R_OK) == 0) return pubring;
    std::string found = first_gpg(CF.gpgdir);
    if (!found.empty()) return found;
  }
  return first_gpg(system_keyrings);
}

int run_verify(const std::string& path, const std::string& sigpath) {
  std::string keyring = find_keyring();
  if (keyring.empty()) {
    warnx("no openpgp keyring found (GPGDir, %s)", system_keyrings);
    return -1;
  }
  // sqv takes the signature and the data file as its two positional
  // arguments; it has no option naming the signature file.
  int st = spawn_wait({"sqv", "--keyring", keyring, sigpath, path});
  if (st == 127) st = spawn_wait({"gpgv", "--keyring", keyring, sigpath, path});
  if (st == 127) {
    warnx("no openpgp verification tool found (install sqv or gpgv)");
    return -1;
  }
  return st == 0 ? 0 : -1;
}
