// Resolution time against database loading time, on generated databases:
// a system upgrade of 2,000 installed packages against 15,000 repository
// packages, and a fresh install whose dependency closure is 500 packages.
// Usage: resolve_bench [scratch-dir]   (default: a new directory in /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "archive/tar_write.h"
#include "config/conf.h"
#include "core/files.h"
#include "core/spawn.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/install.h"

namespace {

// Packages 0 to 1999 are installed. Packages 2000 to 2499 form the block that a fresh install of
// p02000 must pull in whole. The rest, up to 15000, only fill the repository.
constexpr int REPO = 15000, INSTALLED = 2000, CLOSURE = 500;

std::string pname(int i) {
  char buf[16];
  // Five digits keep names fixed-width: 42 gives "p00042". "lib" plus the same digits is the name
  // that package provides.
  std::snprintf(buf, sizeof buf, "p%05d", i);
  return buf;
}

// Package i depends on i+1 and two more later packages of its block, so
// every block [lo, hi) is closed under dependencies.
sv deps_of(int i, int hi) {
  sv out;
  if (i + 1 < hi) out.push_back(pname(i + 1));
  if (i + 7 < hi) out.push_back(pname(i + 7) + ">=1.0");
  // Every fifth package needs a provided name rather than a package name: for i = 0 in the
  // installed block this adds lib00031, which p00031 provides.
  if (i % 5 == 0 && i + 31 < hi) out.push_back("lib" + pname(i + 31).substr(1));
  return out;
}

int block_end(int i) {
  if (i < INSTALLED) return INSTALLED;
  if (i < INSTALLED + CLOSURE) return INSTALLED + CLOSURE;
  return REPO;
}

std::string section(const char* key, const sv& values) {
  // An empty list gives no section at all, so a package near the end of its block has no DEPENDS
  // lines.
  if (values.empty()) return "";
  std::string out = std::string("%") + key + "%\n";
  for (const std::string& v : values) out += v + "\n";
  return out + "\n";
}

std::string desc_of(int i, const std::string& version) {
  std::string name = pname(i);
  return section("NAME", {name}) + section("VERSION", {version}) +
         section("DESC", {"generated package " + name}) +
         section("FILENAME", {name + "-" + version + "-x86_64.pkg.tar.zst"}) +
         section("CSIZE", {"4096"}) + section("ISIZE", {"16384"}) +
         section("DEPENDS", deps_of(i, block_end(i))) +
         section("PROVIDES", {"lib" + name.substr(1) + "=1.0", name + "-compat"}) +
         section("CONFLICTS", {name + "-legacy"}) +
         section("GROUPS", {i % 10 == 0 ? "base" : "extra"});
}

void write_sync_db(const std::string& dbpath) {
  std::string tar = dbpath + "/sync/core.db.tar";
  mkdirp(dbpath + "/sync", 0755);
  FILE* fp = std::fopen(tar.c_str(), "wb");
  if (!fp) std::exit(1);
  for (int i = 0; i < REPO; i++)
    tw_member(fp, pname(i) + "-1.0-1/desc", desc_of(i, "1.0-1"));
  tw_end(fp);
  std::fclose(fp);
  // --rm deletes the uncompressed tar once core.db is written.
  if (spawn_wait({"zstd", "-q", "-f", "--rm", tar, "-o", dbpath + "/sync/core.db"}) != 0) {
    std::fprintf(stderr, "error: zstd failed\n");
    std::exit(1);
  }
}

void write_local_db() {
  LOCAL.emplace();
  for (int i = 0; i < INSTALLED; i++) {
    auto p = pkg_new();
    p->name = pname(i);
    p->version = "0.9-1";
    p->depends = deps_of(i, INSTALLED);
    p->provides = {"lib" + p->name.substr(1) + "=0.9", p->name + "-compat"};
    p->reason = i % 3 == 0 ? 0 : 1;
    if (!localdb_write(std::move(p))) std::exit(1);
  }
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double load() {
  auto t0 = std::chrono::steady_clock::now();
  // The timing covers dropping the old local database and reading both databases again.
  LOCAL.reset();
  localdb_load();
  sync_load_all();
  return ms_since(t0);
}

void report(const char* what, size_t queued, double ms, double load_ms) {
  std::printf("%-40s %6zu queued %9.1f ms  %5.1f%% of loading\n", what, queued, ms,
              100.0 * ms / load_ms);
}

}  // namespace

int main(int argc, char** argv) {
  // A directory given on the command line is kept afterwards; only the temporary one made here is
  // removed at the end.
  std::string dir = argc > 1 ? argv[1] : "";
  if (dir.empty()) {
    char tmpl[] = "/tmp/resolve-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  conf_reset();
  CF.root = dir;
  CF.dbpath = dir + "/db";
  CF.noconfirm = 1;
  CF.repos.push_back(repo_new("core"));
  write_sync_db(CF.dbpath);
  write_local_db();

  double load_ms = load();
  std::printf("loading %d installed and %d repository packages: %.1f ms\n", INSTALLED, REPO,
              load_ms);

  txn up = txn_new();
  auto t0 = std::chrono::steady_clock::now();
  int rc = resolve_install({}, up, 1);
  report("system upgrade", up.to_install.size(), ms_since(t0), load_ms);

  // Loading again before the second resolution gives it freshly read databases and the load time
  // it is reported against.
  load_ms = load();
  txn fresh = txn_new();
  t0 = std::chrono::steady_clock::now();
  // rc collects both results, so the exit status is 1 if either resolution returned nonzero.
  rc |= resolve_install({pname(INSTALLED)}, fresh, 0);
  report("fresh install", fresh.to_install.size(), ms_since(t0), load_ms);

  if (argc <= 1) rmrf(dir);
  return rc == 0 ? 0 : 1;
}
