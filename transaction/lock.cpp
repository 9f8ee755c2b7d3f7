/*
 * Takes one exclusive flock per database directory and keeps its descriptor in a file-scope holder
 * until the process ends, so a repeat call in the same process returns 0 at once. On success the
 * lock file is rewritten to hold this process's id. Any open or lock failure prints one error line
 * and returns -1.
 */
#include "transaction/lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/fd.h"
#include "core/files.h"

namespace {

// Non-empty only after a successful db_lock; closing it would release the flock, so it is never
// reset.
unique_fd HELD;  // kept open for the rest of the process

// Leaves this process's id in the file for whoever finds it locked.
void note_holder(int fd) {
  std::string pid = std::to_string(getpid()) + "\n";
  // Truncating first keeps a longer id from an earlier holder from leaving stray digits after the
  // new one; the write result is ignored because the note is informational only.
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace

int db_lock() {
  if (HELD) return 0;
  std::string path = CF.dbpath + "/vorka.lock";
  mkdirp(CF.dbpath, 0755);
  unique_fd fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) {
    std::fprintf(stderr, "error: cannot open lock file %s: %s\n", path.c_str(), std::strerror(errno));
    return -1;
  }
  int r;
  do {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; only EINTR is
    // retried.
    r = flock(fd.fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (errno == EWOULDBLOCK) std::fprintf(stderr, "error: database is locked by another vorka process\n");
    else std::fprintf(stderr, "error: cannot lock %s: %s\n", path.c_str(), std::strerror(errno));
    return -1;
  }
  // The note is written only after the lock is held, so a run that fails to lock never overwrites
  // the holder's id.
  note_holder(fd.fd);
  HELD = std::move(fd);
  return 0;
}
