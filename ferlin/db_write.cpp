// Writing the new database: a plain tar file, then its compressed form.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include "archive/tar_write.h"
#include "core/diag.h"
#include "core/fd.h"
#include "core/spawn.h"
#include "ferlin/ferlin.h"

namespace {

// There must be at least one character before the suffix, so a path that is just ".tar.gz" matches
// nothing.
bool ends_with_named(const std::string& path, std::string_view suffix) {
  return path.size() > suffix.size() && path.ends_with(suffix);
}

// Each entry becomes a member "<name>-<version>/desc", such as "foo-1.2-1/desc". The first failed
// member stops the write before tw_end.
int write_members(FILE* fp, const pkg_list& db) {
  for (const auto& p : db)
    if (tw_member(fp, p->name + "-" + p->version + "/desc", entry_text(*p))) return -1;
  return tw_end(fp);
}

// Creates path afresh (never through an existing file or link).
unique_fd create_new(const std::string& path) {
  ::unlink(path.c_str());
  return unique_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

}  // namespace

// The ".tar.zst" and ".tar.gz" checks come before the bare ".db" names. A path matching none of
// them, such as "x.tar", is stored uncompressed.
std::string db_compressor(const std::string& path) {
  if (ends_with_named(path, ".tar.zst")) return "zstd";
  if (ends_with_named(path, ".tar.gz")) return "gzip";
  if (ends_with_named(path, ".dbz") || ends_with_named(path, ".db")) return "zstd";
  return "";
}

int db_write_tar(const std::string& path, const pkg_list& db) {
  unique_fd fd = create_new(path);
  if (!fd) return -1;
  // Once fdopen succeeds, the FILE owns the descriptor, so release stops unique_fd from closing it
  // again. The fclose result catches buffered writes that fail late.
  FILE* fp = ::fdopen(fd.fd, "w");
  if (!fp) return -1;
  fd.release();
  int rc = write_members(fp, db);
  if (std::fclose(fp) != 0) rc = -1;
  return rc;
}

int db_compress(const std::string& input, const std::string& output, const std::string& program) {
  unique_fd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  unique_fd out = in ? create_new(output) : unique_fd();
  if (!in || !out) {
    warnx("ferlin: %s: %s", output.c_str(), std::strerror(errno));
    return -1;
  }
  // The compressor reads the tar on its standard input and writes the compressed form to standard
  // output, which is the new file.
  std::vector<std::string> argv{program, "-q", "-c"};
  auto cargv = exec_argv(argv);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Exit 126 marks a failed redirection, and 127 a program that could not be started.
    if (::dup2(in.fd, 0) < 0 || ::dup2(out.fd, 1) < 0) ::_exit(126);
    ::execvp(cargv[0], cargv.data());
    ::_exit(127);
  }
  int status = wait_child(pid);
  in.reset();
  if (status != 0) {
    warnx("ferlin: %s exited %d", program.c_str(), status);
    return -1;
  }
  // The output is closed here rather than in the destructor, so a close error fails the store.
  return ::close(out.release()) == 0 ? 0 : -1;
}
