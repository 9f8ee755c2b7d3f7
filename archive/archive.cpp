#include "archive/archive.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "core/spawn.h"

namespace {

// Reads up to n bytes, looping over short reads: the count read.
size_t read_full(int fd, unsigned char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The decompressor for the file's magic bytes, or null for plain tar.
const char* decompressor(const unsigned char* magic) {
  if (magic[0] == 0x1f && magic[1] == 0x8b) return "gzip";
  if (magic[0] == 0x28 && magic[1] == 0xb5 && magic[2] == 0x2f && magic[3] == 0xfd) return "zstd";
  return nullptr;
}

// Larger buffers than the default page: archives are read in one pass.
FILE* open_stream(int fd) {
  FILE* fp = fdopen(fd, "rb");
  if (!fp) {
    close(fd);
    return nullptr;
  }
  setvbuf(fp, nullptr, _IOFBF, 65536);
  return fp;
}

// Starts "<prog> -dc" reading fd and writing a new pipe; the read end of the
// pipe, or -1. fd stays open in the caller.
int start_decompressor(const char* prog, int fd, pid_t* pid) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  const char* argv[] = {prog, "-dc", nullptr};
  *pid = fork();
  if (*pid < 0) {
    close(p[0]);
    close(p[1]);
    return -1;
  }
  if (*pid == 0) {
    // Copies above 2 first, so neither dup2 can clobber the other's source
    // or be a no-op that keeps close-on-exec; dup2 clears that flag.
    int in = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int out = fcntl(p[1], F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);  // a closed reader ends it, whatever the parent ignores
    execvp(prog, const_cast<char* const*>(argv));
    _exit(127);
  }
  close(p[1]);
  return p[0];
}

}  // namespace

archive_stream::~archive_stream() { archive_close(*this); }

std::unique_ptr<archive_stream> archive_open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  unsigned char magic[6];
  if (read_full(fd, magic, sizeof magic) < sizeof magic || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  auto a = std::make_unique<archive_stream>();
  const char* prog = decompressor(magic);
  if (!prog) {
    a->fp = open_stream(fd);
    return a->fp ? std::move(a) : nullptr;
  }
  pid_t pid = 0;
  int rd = start_decompressor(prog, fd, &pid);
  close(fd);
  if (rd < 0) return nullptr;
  a->pid = pid;
  a->fp = open_stream(rd);
  return a->fp ? std::move(a) : nullptr;
}

int archive_close(archive_stream& a) {
  if (a.fp) fclose(a.fp);
  a.fp = nullptr;
  if (a.pid == 0) return 0;
  pid_t pid = a.pid;
  a.pid = 0;
  return wait_child(pid);
}
