// The upgrade operation (-U): installs or upgrades from package files.
// Every file is read and checked before anything is resolved, and a
// dependency that another file of the same command satisfies is taken
// from that file, whatever the order of the command line.
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include "config/conf.h"
#include "core/diag.h"
#include "integrity/verify.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/install.h"
#include "resolve/order.h"
#include "transaction/driver.h"
#include "transaction/lock.h"
#include "transaction/check.h"
#include "vorka/ops.h"

namespace {

// The embedded signature check that LocalFileSigLevel asks for: 0 or -1.
int sig_check(const pkg& p) {
  if (CF.localfilesiglevel == SIG_NEVER) return 0;
  if (!p.pgpsig.empty()) {
    if (sig_verify(p.file_path, p.pgpsig) == 0) return 0;
    std::fprintf(stderr, "error: %s: signature verification failed\n", p.name.c_str());
    return -1;
  }
  if (CF.localfilesiglevel == SIG_OPTIONAL) {
    warnx("%s: no signature, skipping check", p.name.c_str());
    return 0;
  }
  std::fprintf(stderr, "error: %s: package is unsigned (LocalFileSigLevel requires signature)\n",
               p.name.c_str());
  return -1;
}

// Reads and checks every target; on any failure nothing is returned.
// A file repeating an earlier one's name and version is dropped.
std::optional<pkg_list> load_all(const sv& targets) {
  pkg_list files;
  std::unordered_map<std::string, const pkg*> seen;
  for (const std::string& path : targets) {
    auto p = pkg_load_contents(path);
    if (!p) {
      std::fprintf(stderr, "error: '%s': cannot read package\n", path.c_str());
      return std::nullopt;
    }
    if (sig_check(*p) != 0) return std::nullopt;
    auto [it, fresh] = seen.emplace(p->name, p.get());
    if (!fresh && it->second->version == p->version) continue;
    if (!fresh) {
      std::fprintf(stderr, "error: %s is given twice: versions %s and %s\n", p->name.c_str(),
                   it->second->version.c_str(), p->version.c_str());
      return std::nullopt;
    }
    files.push_back(std::move(p));
  }
  return files;
}

// Queues the files with their depends held back, so that no dependency is
// looked up before every file is queued; then resolves all those depends
// at once through an unnamed carrier record that is taken out again.
int resolve_files(txn& t, const pkg_refs& files) {
  std::vector<sv> held(files.size());
  for (size_t i = 0; i < files.size(); i++) held[i].swap(files[i]->depends);
  int rc = 0;
  for (pkg* p : files)
    if (rc == 0) rc = resolve_add_file_pkg(t, p);
  // Files the resolver skipped (up to date with --needed) pull in nothing.
  auto carrier = pkg_new();
  for (size_t i = 0; i < files.size(); i++)
    if (std::find(t.to_install.begin(), t.to_install.end(), files[i]) != t.to_install.end())
      carrier->depends.insert(carrier->depends.end(), held[i].begin(), held[i].end());
  if (rc == 0) rc = resolve_add_file_pkg(t, carrier.get());
  std::erase(t.to_install, carrier.get());
  for (size_t i = 0; i < files.size(); i++) files[i]->depends.swap(held[i]);
  if (rc == 0) txn_order(t);
  return rc;
}

}  // namespace

int op_upgrade_files() {
  txn t = txn_new();
  if (CF.targets.empty()) die("no targets specified");
  if (db_lock() != 0) return 1;
  localdb_ensure();
  sync_load_all();
  std::optional<pkg_list> files = load_all(CF.targets);
  if (!files) return 1;
  pkg_refs refs;
  for (auto& p : *files) {
    refs.push_back(p.get());
    t.owned.push_back(std::move(p));
  }
  if (resolve_files(t, refs) != 0) return 1;
  if (t.to_install.empty() && t.to_remove.empty()) {
    std::printf(":: there is nothing to do\n");
    return 0;
  }
  return trans_install(t) != 0 ? 1 : 0;
}
