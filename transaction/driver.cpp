/*
 * Carries out a resolved transaction in a fixed order. trans_install fetches repository packages,
 * stops there in download-only mode, runs the conflict and space checks, and asks for
 * confirmation. After that, begin runs the pre-transaction hooks, removals go before
 * installations, and finish runs the post hooks and ldconfig when LD_NEEDED was set. One
 * owner_index, built from the local database minus to_remove, is updated as each package is
 * committed so that later file removals can consult it. t.owned keeps removed records alive for
 * the hooks. A failure after begin frees the hooks and returns -1 without undoing packages already
 * committed.
 */
#include "transaction/driver.h"

#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <unordered_set>

#include "config/conf.h"
#include "core/diag.h"
#include "core/files.h"
#include "core/spawn.h"
#include "core/strlist.h"
#include "core/text.h"
#include "hooks/hooks.h"
#include "integrity/fetch.h"
#include "integrity/mtree.h"
#include "pkgdb/localdb.h"
#include "transaction/check.h"
#include "transaction/extract.h"
#include "transaction/owners.h"
#include "transaction/remove_files.h"
#include "transaction/rootfs.h"
#include "transaction/scriptlet.h"

namespace {

void list_pkgs(const pkg_refs& list) {
  std::printf("\nPackages (%d)", static_cast<int>(list.size()));
  for (const pkg* p : list) std::printf(" %s-%s", p->name.c_str(), p->version.c_str());
  std::printf("\n");
}

// The confirmation question: returns for yes, ends the process for no.
void confirm(const char* question) {
  if (CF.noconfirm) return;
  std::printf("%s", question);
  std::fflush(stdout);
  char line[16];
  // End of input counts as yes. Only an answer whose first non-space character is n or N ends the
  // process, so an empty line also proceeds.
  if (!std::fgets(line, sizeof line, stdin)) return;
  std::string answer = line;
  strip_space(answer);
  if (!answer.empty() && (answer[0] == 'n' || answer[0] == 'N')) std::exit(0);
}

void run_ldconfig() {
  std::vector<std::string> argv = {"ldconfig"};
  // With a root other than "/", ldconfig is pointed at it with -r. A failure there is only a
  // warning.
  if (CF.root != "/") argv.insert(argv.end(), {"-r", CF.root});
  if (spawn_wait(argv) != 0) std::printf("warning: ldconfig failed\n");
}

// Loads the hooks and runs the pre-transaction ones: 0 or -1.
int begin(const txn& t) {
  trans_cleanup();  // a scratch directory left by an earlier run
  hooks_load(CF.hookdir);
  // finish will not run on this path, so the hooks are freed here.
  if (hooks_run(HOOK_PRE, t, CF.root) != 0) {
    hooks_free();
    return -1;
  }
  return 0;
}

// Post-transaction hooks and the library cache: 0 or -1.
int finish(const txn& t) {
  int r = hooks_run(HOOK_POST, t, CF.root);
  // The library cache is rebuilt only when the post hooks succeeded.
  if (r == 0 && LD_NEEDED) run_ldconfig();
  hooks_free();
  return r == 0 ? 0 : -1;
}

void announce(const char* verb, int n, int total, const pkg& p) {
  std::printf("(%d/%d) %s %s\n", n, total, verb, p.name.c_str());
  std::fflush(stdout);
}

void remove_one(txn& t, pkg* l, int n, int total, const owner_index& others, bool post) {
  announce("removing", n, total, *l);
  // The post_remove scriptlet runs only when trans_remove asks for it. remove_pkg_files is given
  // the other owners so that shared paths can be kept.
  run_scriptlet(*l, "pre_remove", l->version);
  remove_pkg_files(*l, others);
  if (post) run_scriptlet(*l, "post_remove", l->version);
  t.owned.push_back(localdb_remove(l));  // the hooks still read it
}

void announce_install(const pkg& p, int n, int total) {
  if (p.action != ACT_UPGRADE) return announce("installing", n, total, p);
  // An upgrade to the same version is announced as a reinstall; otherwise the old and new versions
  // are shown.
  if (p.old_pkg && p.old_pkg->version == p.version) return announce("reinstalling", n, total, p);
  std::printf("(%d/%d) upgrading %s  [%s -> %s]\n", n, total, p.name.c_str(),
              p.old_version.c_str(), p.version.c_str());
  std::fflush(stdout);
}

// Files that a user or program changed since the old version put them there.
void report_modified(const pkg& p) {
  // This needs the old version's mtree. Directories, backup files and paths without a recorded
  // digest are skipped. Digests are compared case-insensitively, and this runs before extraction,
  // while the old file is still on disk.
  if (!p.old_pkg || p.old_pkg->mtree.empty()) return;
  for (const std::string& f : p.files) {
    if (f.empty() || f.back() == '/' || sv_has(p.backup, f)) continue;
    std::string want;
    if (!mtree_check(p.old_pkg->mtree, f, &want) || want.empty()) continue;
    std::optional<std::string> have = rfs_sha256(f);
    if (have && strcasecmp(have->c_str(), want.c_str()) != 0)
      std::printf("warning: %s modified by user or program (pkg %s)\n", f.c_str(), p.name.c_str());
  }
}

// The old version's paths that the new version no longer ships.
sv leftovers(const pkg& old, const pkg& p) {
  // For example, old files {a, b} and new files {b, c} give {a}.
  std::unordered_set<std::string_view> now(p.files.begin(), p.files.end());
  sv gone;
  for (const std::string& f : old.files)
    if (!now.count(f)) gone.push_back(f);
  return gone;
}

// Extracts p and records it as installed: 0 or -1 after a message.
int install_one(pkg* p, owner_index& owners) {
  report_modified(*p);
  int r = extract_pkg(*p);
  if (r == EXTRACT_CANNOT_OPEN) {
    std::fprintf(stderr, "error: cannot open %s\n", p->file_path.c_str());
    return -1;
  }
  if (r == EXTRACT_DAMAGED) {
    std::fprintf(stderr, "error: %s: package archive is damaged\n", p->name.c_str());
    return -1;
  }
  if (r == EXTRACT_WRITE_FAILED) {
    std::fprintf(stderr, "error: %s: could not write every file (is the disk full?)\n",
                 p->name.c_str());
    return -1;
  }
  // The old version's entries leave the index before its leftovers are removed against it.
  if (p->old_pkg) {
    owners_drop(owners, *p->old_pkg);
    remove_paths(*p->old_pkg, leftovers(*p->old_pkg, *p), owners);
  }
  auto entry = std::make_unique<pkg>(*p);
  // The database record must not point at the replaced package.
  entry->old_pkg = nullptr;
  p->old_pkg = nullptr;  // released by the write below
  pkg* written = localdb_write(std::move(entry));
  // The files are already on disk at this point, so a failed database write ends the process.
  if (!written) die("failed to write local db for %s", p->name.c_str());
  // The new package's paths join the index for the packages that follow.
  owners_add(owners, *written);
  return 0;
}

pkg_refs from_repos(const txn& t) {
  pkg_refs list;
  for (pkg* p : t.to_install)
    if (!p->repo_name.empty() && !p->filename.empty()) list.push_back(p);
  return list;
}

}  // namespace

void trans_summary(const txn& t) {
  if (!t.to_install.empty()) {
    list_pkgs(t.to_install);
    uint64_t dl = 0, inst = 0;
    bool repo = false;
    for (const pkg* p : t.to_install) {
      dl += p->csize;
      inst += p->isize;
      repo = repo || !p->repo_name.empty();
    }
    // The download size appears only when at least one package comes from a repository.
    if (repo) std::printf("Total Download Size:   %s\n", human(dl).c_str());
    std::printf("Total Installed Size:  %s\n", human(inst).c_str());
    // When anything is to be installed, the removals are not listed or asked about separately.
    return confirm(":: Proceed with installation? [Y/n] ");
  }
  if (!t.to_remove.empty()) {
    list_pkgs(t.to_remove);
    uint64_t size = 0;
    for (const pkg* p : t.to_remove) size += p->isize;
    std::printf("Total Removed Size:  %s\n", human(size).c_str());
    return confirm(":: Do you want to remove these packages? [Y/n] ");
  }
  std::printf(":: there is nothing to do\n");
}

int trans_install(txn& t) {
  pkg_refs fetch = from_repos(t);
  if (!fetch.empty() && fetch_jobs(fetch) != 0) die("failed to retrieve files");
  if (CF.downloadonly) return 0;
  // The checks run before the summary, so the user is never asked to confirm a transaction that
  // would fail.
  if (trans_check_conflicts(t) != 0 || trans_check_space(t) != 0) return -1;
  trans_summary(t);
  if (t.to_install.empty() && t.to_remove.empty()) return 0;
  if (begin(t) != 0) return -1;
  localdb_ensure();
  owner_index owners = owners_of_local(t.to_remove);
  // Removals and installations share one counter: 2 removals and 3 installs show (1/5) through
  // (5/5).
  int total = static_cast<int>(t.to_remove.size() + t.to_install.size());
  int n = 0;
  for (pkg* l : t.to_remove) remove_one(t, l, ++n, total, owners, false);
  for (pkg* p : t.to_install) {
    announce_install(*p, ++n, total);
    // Upgrade scriptlets get both the new and the old version.
    if (p->action == ACT_UPGRADE) run_scriptlet(*p, "pre_upgrade", p->version, p->old_version);
    else run_scriptlet(*p, "pre_install", p->version);
    // finish is skipped on this path; packages handled before this one stay installed.
    if (install_one(p, owners) != 0) {
      hooks_free();
      return -1;
    }
    if (p->action == ACT_UPGRADE) run_scriptlet(*p, "post_upgrade", p->version, p->old_version);
    else run_scriptlet(*p, "post_install", p->version);
  }
  return finish(t);
}

int trans_remove(txn& t) {
  if (t.to_remove.empty()) {
    std::printf(":: there is nothing to do\n");
    return 0;
  }
  trans_summary(t);
  if (begin(t) != 0) return -1;
  owner_index owners = owners_of_local(t.to_remove);
  int total = static_cast<int>(t.to_remove.size());
  int n = 0;
  // Here post_remove runs, unlike the removals inside trans_install.
  for (pkg* l : t.to_remove) remove_one(t, l, ++n, total, owners, true);
  return finish(t);
}
