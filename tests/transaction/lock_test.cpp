#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pkg_maker.h"
#include "transaction/lock.h"

namespace {

// Another process's lock makes the call fail at once with the message;
// once it is released the lock is taken.
TEST(Lock, HeldByAnotherProcess) {
  trans_env env;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    int fd = open((CF.dbpath + "/vorka.lock").c_str(), O_RDWR | O_CREAT, 0644);
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    pause();  // holds the lock until killed
    _exit(0);
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(db_lock(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: database is locked by another vorka process\n");
  kill(child, SIGKILL);  // a dead holder leaves no lock behind
  waitpid(child, nullptr, 0);
  EXPECT_EQ(db_lock(), 0);
  close(ready[0]);
}

}  // namespace
