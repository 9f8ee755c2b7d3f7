// Running the hooks of one transaction phase.
#include <cstdio>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/diag.h"
#include "core/fd.h"
#include "core/files.h"
#include "core/rootfd.h"
#include "core/spawn.h"
#include "core/strlist.h"
#include "hooks/hooks.h"

namespace {

struct txn_lists {
  sv paths;
  sv names;
};

txn_lists collect(const txn& t) {
  txn_lists l;
  for (const pkg_refs* list : {&t.to_install, &t.to_remove}) {
    for (const pkg* p : *list) {
      l.paths.insert(l.paths.end(), p->files.begin(), p->files.end());
      l.names.push_back(p->name);
    }
  }
  sv_dedupe(l.paths);
  sv_dedupe(l.names);
  return l;
}

bool any_match(const sv& patterns, const sv& entries) {
  for (const std::string& pat : patterns)
    for (const std::string& e : entries)
      if (fnmatch(pat.c_str(), e.c_str(), 0) == 0) return true;
  return false;
}

bool fires(const hook& h, int mask, const txn_lists& l) {
  for (const hook_trigger& tr : h.triggers) {
    if (tr.type == 0 || !(tr.operation & mask)) continue;
    const sv& entries = tr.type == HOOK_TYPE_PACKAGE ? l.names : l.paths;
    if (any_match(tr.targets, entries)) return true;
  }
  return false;
}

// Where the list file lives: its directory (opened as seen inside the root),
// its name there, and the path the hook's child opens.
struct list_file {
  unique_fd dir;
  std::string name;
  std::string shown;  // path for messages, as seen from vorka
};

// Writes the path list; the file is created afresh so that nothing planted
// at its predictable name is followed or reused.
bool write_list(list_file& lf, const std::string& root, const sv& paths) {
  std::string tmpdir = root == "/" ? "/tmp" : root + "/tmp";
  lf.name = xasprintf("vorka-hook-%d.list", static_cast<int>(getpid()));
  lf.shown = tmpdir + "/" + lf.name;
  lf.dir = root == "/" ? unique_fd(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC))
                       : root_mkdirs(root, "tmp", 0755);
  if (!lf.dir) return false;
  unique_fd f = create_fresh(lf.dir.fd, lf.name, 0600);
  if (!f) return false;
  std::string text;
  for (const std::string& p : paths) text += (root == "/" ? "" : "/") + p + "\n";
  return fd_write_all(f.fd, text) == 0;
}

// The child enters the root (chroot as root, else only its working
// directory), then reads the list through the descriptor of its directory,
// which names the same file as "/tmp/<name>" seen from inside the root.
[[noreturn]] void hook_child(const hook& h, const std::string& root, const list_file& lf) {
  if (root != "/") {
    if (geteuid() == 0) {
      if (chroot(root.c_str()) != 0) _exit(126);
      if (chdir("/") != 0) _exit(127);
    } else if (chdir(root.c_str()) != 0) {
      _exit(127);
    }
  }
  int fd = ::openat(lf.dir.fd, lf.name.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0 || dup2(fd, 0) < 0) _exit(127);
  if (fd != 0) ::close(fd);
  execl("/bin/sh", "sh", "-c", h.exec.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Runs one hook; true when it succeeded.
bool run_hook(const hook& h, const std::string& root, const sv& paths) {
  list_file lf;
  if (!write_list(lf, root, paths)) {
    if (lf.dir) ::unlinkat(lf.dir.fd, lf.name.c_str(), 0);
    warnx("cannot write hook list %s", lf.shown.c_str());
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) hook_child(h, root, lf);
  int status = pid < 0 ? -1 : wait_child(pid);
  ::unlinkat(lf.dir.fd, lf.name.c_str(), 0);
  return status == 0;
}

}  // namespace

int hooks_run(int phase, const txn& t, const std::string& root) {
  if (!HOOKS || HOOKS->empty()) return 0;
  int mask = 0;
  if (!t.to_install.empty()) mask |= HOOK_OP_INSTALL | HOOK_OP_UPGRADE;
  if (!t.to_remove.empty()) mask |= HOOK_OP_REMOVE;
  int result = 0;
  for (const hook& h : *HOOKS) {
    if (h.when != phase) continue;
    txn_lists lists = collect(t);
    if (!fires(h, mask, lists)) continue;
    if (!run_hook(h, root, lists.paths) && h.abortonfail) {
      std::fprintf(stderr, "error: hook %s failed\n", h.name.c_str());
      result = -1;
    }
  }
  return result;
}
