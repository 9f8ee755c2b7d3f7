#include "integrity/refresh.h"

#include <cstdio>
#include <unistd.h>

#include "config/url.h"
#include "core/diag.h"
#include "core/files.h"
#include "integrity/fetch.h"
#include "integrity/verify.h"

namespace {

// The files of one database download. The new database is received as
// ".part" and replaces the copy on disk only once it has passed its check,
// so a failed download or signature leaves the previous database as it was.
struct db_files {
  std::string db, part, sig;

  explicit db_files(std::string path) : db(std::move(path)), part(db + ".part"), sig(db + ".sig") {}

  void discard() const {
    unlink(part.c_str());
    unlink(sig.c_str());
  }
  int install() const {
    unlink(sig.c_str());
    if (std::rename(part.c_str(), db.c_str()) == 0) return 0;
    unlink(part.c_str());
    return -1;
  }
};

// Checks the received database as level asks: 0 keep it, -1 reject it.
int check_db(const repo& r, const std::string& suffix, const std::string& url,
             const db_files& f) {
  if (r.siglevel_db == SIG_NEVER) return 0;
  if (fetch_url(url + ".sig", f.sig) != 0) {
    if (r.siglevel_db == SIG_OPTIONAL) {
      warnx("%s%s has no signature, skipping check", r.name.c_str(), suffix.c_str());
      return 0;
    }
    std::fprintf(stderr, "error: %s%s: missing signature (SigLevel requires it)\n",
                 r.name.c_str(), suffix.c_str());
    return -1;
  }
  if (sig_verify_file(f.part, f.sig) >= 0) return 0;
  std::fprintf(stderr, "error: %s%s: signature verification failed\n", r.name.c_str(),
               suffix.c_str());
  return -1;
}

}  // namespace

int fetch_db(const repo& r, const std::string& suffix) {
  std::string dir = CF.dbpath + "/sync";
  db_files f(dir + "/" + r.name + suffix);
  mkdirp(dir, 0755);
  for (const std::string& server : r.servers) {
    std::string url = expand_url(server, r.name, CF.architecture, r.name + suffix);
    std::printf(" %s\n", url.c_str());
    std::fflush(stdout);
    if (fetch_part(url, f.part) != 0) continue;
    if (check_db(r, suffix, url, f) == 0 && f.install() == 0) return 0;
    f.discard();
  }
  return -1;
}

void sync_refresh(int files) {
  std::printf(":: Synchronizing package databases...\n");
  std::fflush(stdout);
  const char* suffix = files ? ".files" : ".db";
  for (const repo& r : CF.repos) {
    if (fetch_db(r, suffix) != 0) warnx("failed to fetch %s%s", r.name.c_str(), suffix);
  }
}
