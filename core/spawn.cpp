/*
 * Runs programs in forked children and collects their exit status. exec_argv builds the
 * null-terminated pointer array that exec needs, pointing into the caller's strings, so those
 * strings must outlive the exec call; both spawners build it before fork.
 */
#include "core/spawn.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::vector<char*> exec_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int wait_child(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // Only a normal exit yields its status 0..255; a signal death and a failed wait both give -1.
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int spawn_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args = exec_argv(argv);
  std::fflush(stdout);  // what we printed comes before what the child prints
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // stdin comes from /dev/null so the child cannot wait on the terminal; if open returns 0
    // because stdin was closed, that descriptor already is stdin and stays open.
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != 0) {
      dup2(fd, 0);
      close(fd);
    }
    execvp(args[0], args.data());
    // _exit skips the atexit handlers and the stdio buffers copied from the parent; 127 reports
    // that exec failed.
    _exit(127);
  }
  return wait_child(pid);
}

int spawn_chroot(const std::string& root, const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args = exec_argv(argv);
  std::fflush(stdout);  // what we printed comes before what the child prints
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // 126 tells a root that cannot be entered apart from an exec failure (127); execv takes
    // argv[0] as a path inside the root, with no PATH search.
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  return wait_child(pid);
}
