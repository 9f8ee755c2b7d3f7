// Install scriptlets: a wrapper sources the package's .INSTALL text and
// calls one of its functions with the versions as arguments.
#include "transaction/scriptlet.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/diag.h"
#include "core/fd.h"
#include "core/files.h"
#include "core/rootfd.h"
#include "core/spawn.h"

namespace {

// DIRECT when the root is "/", CHROOT when another root is used as effective uid 0, ROOTDIR
// otherwise, where the shell runs with the root as its working directory.
enum run_mode { MODE_DIRECT, MODE_CHROOT, MODE_ROOTDIR };

// Appended after the source line: $1 chooses the function, install and remove functions get $2,
// and upgrade functions get $2 and $3; an unlisted name matches no branch and runs nothing.
const char DISPATCH[] =
    "case $1 in\n"
    "  pre_install) pre_install \"$2\";;\n"
    "  post_install) post_install \"$2\";;\n"
    "  pre_upgrade) pre_upgrade \"$2\" \"$3\";;\n"
    "  post_upgrade) post_upgrade \"$2\" \"$3\";;\n"
    "  pre_remove) pre_remove \"$2\";;\n"
    "  post_remove) post_remove \"$2\";;\n"
    "esac\n";

// Copies a file into dirfd/name, created afresh (a link or file planted at
// that predictable name inside the root is removed, never followed).
void copy_fresh(const std::string& src, int dirfd, const std::string& name, mode_t mode) {
  // An unreadable source or a target that cannot be created leaves no copy and no message.
  std::optional<std::string> data = aread(src);
  if (!data) return;
  unique_fd out = create_fresh(dirfd, name, mode);
  if (!out) return;
  fd_write_all(out.fd, *data);
  ::fchmod(out.fd, mode);
}

std::string source_line(run_mode mode, const std::string& name, const std::string& script) {
  // The script path as the shell will see it: under the chroot, relative to the root as working
  // directory, or the host scratch path.
  if (mode == MODE_CHROOT) return xasprintf(". /tmp/%s-vorka.sh\n", name.c_str());
  if (mode == MODE_ROOTDIR) return xasprintf(". ./tmp/%s-vorka.sh\n", name.c_str());
  return xasprintf(". %s\n", script.c_str());
}

int run_in_rootdir(const std::string& root, const std::vector<std::string>& argv) {
  // An O_PATH handle of the current directory is taken so the process can return to it after the
  // child finishes.
  unique_fd cwd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (chdir(root.c_str()) != 0) return spawn_wait(argv);
  int status = spawn_wait(argv);
  if (cwd) (void)fchdir(cwd.fd);
  return status;
}

}  // namespace

void run_scriptlet(const pkg& p, const std::string& fn, const std::string& version,
                   const std::string& old_version) {
  const std::string& root = CF.root;
  run_mode mode = root == "/" ? MODE_DIRECT : geteuid() == 0 ? MODE_CHROOT : MODE_ROOTDIR;
  // No .INSTALL text means no scriptlet runs and no scratch files are written.
  if (p.install.empty()) return;

  std::string tmp = scratch_dir();
  scratch_make();
  unique_fd root_tmp;
  // root/tmp is created and opened because the shell in the chroot or root directory cannot see
  // the host scratch directory.
  if (mode != MODE_DIRECT) root_tmp = root_mkdirs(root, "tmp", 0755);

  std::string script = tmp + "/" + p.name + ".sh";
  // The wrapper is named "<pkg>-<fn>", e.g. "foo-post_upgrade", so each function gets its own
  // file; in the root the script becomes "<pkg>-vorka.sh", matching source_line.
  std::string wrapper_name = p.name + "-" + fn;
  std::string wrapper = tmp + "/" + wrapper_name;
  awrite(script, p.install);
  {
    std::FILE* w = std::fopen(wrapper.c_str(), "w");
    if (!w) return;
    std::string text = source_line(mode, p.name, script) + DISPATCH;
    std::fwrite(text.data(), 1, text.size(), w);
    std::fclose(w);
  }
  chmod(wrapper.c_str(), 0755);
  chmod(script.c_str(), 0644);

  // Slot 1 is filled per mode below; e.g. post_upgrade from 1.0 to 2.0 runs "/bin/sh <wrapper>
  // post_upgrade 2.0 1.0", so inside the wrapper $1 is the function and $3 the old version.
  std::vector<std::string> argv = {"/bin/sh", "", fn, version};
  if (!old_version.empty()) argv.push_back(old_version);
  int status;
  if (mode == MODE_DIRECT) {
    argv[1] = wrapper;
    status = spawn_wait(argv);
  } else {
    if (root_tmp) {
      copy_fresh(script, root_tmp.fd, p.name + "-vorka.sh", 0644);
      copy_fresh(wrapper, root_tmp.fd, wrapper_name, 0755);
    }
    // Flushing keeps this process's buffered output ahead of the child's output.
    std::fflush(stdout);
    if (mode == MODE_CHROOT) {
      argv[1] = "/tmp/" + wrapper_name;
      status = spawn_chroot(root, argv);
    } else {
      argv[1] = "tmp/" + wrapper_name;
      status = run_in_rootdir(root, argv);
    }
  }
  // A nonzero status only prints a warning; the caller is not told.
  if (status != 0) {
    std::printf("warning: %s scriptlet %s failed (%d)\n", p.name.c_str(), fn.c_str(), status);
  }
}
