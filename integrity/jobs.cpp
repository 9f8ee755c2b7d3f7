// Parallel download of a transaction's package files into the cache.
#include <cstdio>
#include <unistd.h>

#include "config/conf.h"
#include "config/url.h"
#include "core/diag.h"
#include "core/files.h"
#include "core/spawn.h"
#include "integrity/fetch.h"
#include "integrity/verify.h"

namespace {

// Children of one batch; any still running when the batch is left are
// waited for, so none is ever left unreaped.
struct batch {
  std::vector<pid_t> pids;
  int failed = 0;

  batch() = default;
  batch(const batch&) = delete;
  batch& operator=(const batch&) = delete;
  ~batch() { wait_all(); }

  void wait_all() {
    for (pid_t pid : pids) {
      if (wait_child(pid) != 0) failed = 1;
    }
    pids.clear();
  }
};

// A package's file name comes from a repository database: it must name a
// file inside the cache, never a path leading out of it.
bool safe_filename(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string cache_path(const pkg& p) { return CF.primary_cache + "/" + p.filename; }

// Checks a freshly downloaded target as the repository's level asks.
// 0 accepted; -1 rejected, after which the target has been deleted.
int check_download(const pkg& p, const std::string& target, int level) {
  if (!verify_sha(p, target)) {
    unlink(target.c_str());
    return -1;
  }
  if (level == SIG_NEVER) return 0;
  if (!p.pgpsig.empty()) {
    if (sig_verify(target, p.pgpsig) == 0) return 0;
    std::fprintf(stderr, "error: %s: signature verification failed\n", p.name.c_str());
    unlink(target.c_str());
    return -1;
  }
  if (level == SIG_REQUIRED) {
    std::fprintf(stderr, "error: %s: package is unsigned (SigLevel requires signature)\n",
                 p.name.c_str());
    unlink(target.c_str());
    return -1;
  }
  warnx("%s: no signature, skipping check", p.name.c_str());
  return 0;
}

// One pass over the repository's mirrors, in order. A file that fails its
// checks on one mirror is tried on the next, so one corrupt mirror does not
// fail the download while another has a good copy.
int fetch_pass(const pkg& p, const std::string& target) {
  if (p.repo_index < 0 || static_cast<size_t>(p.repo_index) >= CF.repos.size()) return -1;
  const repo& r = CF.repos[static_cast<size_t>(p.repo_index)];
  for (const std::string& server : r.servers) {
    std::string url = expand_url(server, r.name, CF.architecture, p.filename);
    if (fetch_url(url, target) != 0) continue;
    if (check_download(p, target, r.siglevel_pkg) == 0) return 0;
  }
  return -1;
}

// The work of one download child: 0 success, 1 failure.
int fetch_one(const pkg& p) {
  if (!safe_filename(p.filename)) {
    std::fprintf(stderr, "error: %s: invalid file name\n", p.name.c_str());
    return 1;
  }
  std::string target = cache_path(p);
  if (exists(target) && verify_sha(p, target)) return 0;
  for (int pass = 0; pass < 2; pass++) {
    if (fetch_pass(p, target) == 0) return 0;
  }
  return 1;
}

void announce(const pkg& p) {
  const char* from = p.repo_name.empty() ? "" : " from ";
  std::printf("downloading %s-%s%s%s...\n", p.name.c_str(), p.version.c_str(), from,
              p.repo_name.c_str());
  std::fflush(stdout);
}

// Starts the child for p; -1 when no process could be created.
int start_child(const pkg& p, batch& b) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(fetch_one(p));
  b.pids.push_back(pid);
  return 0;
}

}  // namespace

int fetch_jobs(const pkg_refs& pkgs) {
  if (pkgs.empty()) return 0;
  int failed = 0;
  for (size_t i = 0; i < pkgs.size();) {
    size_t size = static_cast<size_t>(CF.paralleldownloads < 1 ? 1 : CF.paralleldownloads);
    batch b;
    for (size_t end = std::min(pkgs.size(), i + size); i < end; i++) {
      announce(*pkgs[i]);
      if (start_child(*pkgs[i], b) != 0) failed = 1;
    }
    b.wait_all();
    if (b.failed) failed = 1;
  }
  if (failed) return -1;
  for (pkg* p : pkgs) {
    p->file_path = cache_path(*p);
    if (!exists(p->file_path)) return -1;
  }
  return 0;
}
