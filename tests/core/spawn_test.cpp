/*
 * Checks the process helpers: spawn_wait's exit codes, spawn_chroot's failure codes, what the
 * child sees on stdin, and exec_argv. expect_no_children confirms every child was reaped.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "core/spawn.h"
#include "lib/tempdir.h"

namespace {

// No child of the test process is left unreaped.
void expect_no_children() {
  // With no children at all, waitpid fails with ECHILD; an unreaped zombie would be returned
  // instead.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SpawnWait, ExitStatuses) {
  struct {
    std::vector<std::string> argv;
    int want;
  } cases[] = {
      {{"true"}, 0},
      {{"sh", "-c", "exit 42"}, 42},
      {{"/bin/sh", "-c", "exit 255"}, 255},
      {{"vorka-no-such-program-anywhere"}, 127},
      {{"/nonexistent/prog"}, 127},
      {{"sh", "-c", "kill -9 $$"}, -1},
  };
  // 127 means the program could not start, and -1 means the child was ended by a signal.
  for (const auto& c : cases) EXPECT_EQ(spawn_wait(c.argv), c.want) << c.argv[0];
  expect_no_children();
}

TEST(SpawnWait, NonExecutableFileGives127) {
  temp_dir t;
  // The script is written without the execute bit, so it cannot be started.
  ASSERT_EQ(awrite(t / "script", "#!/bin/sh\nexit 0\n"), 0);
  EXPECT_EQ(spawn_wait({t / "script"}), 127);
}

TEST(SpawnWait, ChildReadsEndOfFileNotOurStdin) {
  // Give the test's own stdin a line: a child that inherited it would read it.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "data\n", 5), 5);
  close(fds[1]);
  int saved = dup(0);
  // Stdin becomes a pipe holding one line. The child's read exits 1 at end of input, but would
  // exit 0 had it read that line.
  dup2(fds[0], 0);
  close(fds[0]);
  int rc = spawn_wait({"sh", "-c", "read line; exit $?"});
  // fd 0 is restored before any check, so later tests keep their stdin.
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(rc, 1);
}

TEST(SpawnChroot, MissingRootGives126) {
  temp_dir t;
  EXPECT_EQ(spawn_chroot(t / "missing", {"/bin/true"}), 126);
  expect_no_children();
}

TEST(SpawnChroot, RunsInsideRootWhenPrivileged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for chroot";
  temp_dir t;
  // An empty root has no /bin/true: the program cannot start.
  EXPECT_EQ(spawn_chroot(t.path, {"/bin/true"}), 127);
}

TEST(ExecArgv, NullTerminated) {
  std::vector<std::string> argv = {"a", "b"};
  std::vector<char*> out = exec_argv(argv);
  // The extra last element is the null pointer that exec-style calls need.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_STREQ(out[0], "a");
  EXPECT_STREQ(out[1], "b");
  EXPECT_EQ(out[2], nullptr);
}

}  // namespace
