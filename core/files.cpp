/*
 * Provides whole-file reads and writes, directory creation, recursive removal and path helpers
 * over stdio and POSIX calls, with CF.root for root-relative paths. Streams and directory handles
 * are held by unique_ptr, so each early return closes them.
 */
#include "core/files.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/cfile.h"

namespace {

struct dir_closer {
  void operator()(DIR* d) const { closedir(d); }
};
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

// Closes a stream being written and reports whether the buffered bytes
// really reached the file (a full disk often shows only here).
int finish_write(cfile f) { return std::fclose(f.release()) == 0 ? 0 : -1; }

// An existing entry counts as made; whether it is usable shows when the next level or a later open
// goes through it.
int make_level(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  return -1;
}

}  // namespace

std::optional<std::string> aread(const std::string& path) {
  cfile f = cfile_open(path, "rb");
  if (!f) return std::nullopt;
  struct stat st;
  // A directory can be opened for reading, so it is rejected before any size is taken from it.
  if (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
  long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return std::nullopt;
  // The size comes from seeking to the end; a file that shrinks before the read gives a short
  // read, which is a failure.
  std::string buf(static_cast<size_t>(size), '\0');
  if (std::fread(buf.data(), 1, buf.size(), f.get()) != buf.size()) return std::nullopt;
  return buf;
}

int awrite(const std::string& path, std::string_view data) {
  cfile f = cfile_open(path, "wb");
  if (!f) return -1;
  if (std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) return -1;
  return finish_write(std::move(f));
}

int mkdirp(const std::string& path, mode_t mode) {
  if (path.empty()) return -1;
  // The search starts at index 1 so a leading "/" never gives an empty prefix: for "/a/b" the loop
  // makes "/a" and the final make_level makes "/a/b".
  for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1)) {
    if (make_level(path.substr(0, i), mode) != 0) return -1;
  }
  return make_level(path, mode);
}

int rmrf(const std::string& path) {
  // unlink removes files and links without following them; only when it fails for another reason
  // is path opened as a directory.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  dir_ptr d(opendir(path.c_str()));
  if (!d) return errno == ENOENT ? 0 : -1;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Errors on children are not checked here; anything left behind makes the final rmdir fail
    // instead.
    rmrf(path + "/" + name);
  }
  d.reset();
  return rmdir(path.c_str()) == 0 ? 0 : -1;
}

int is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? 1 : 0;
}

int cp_file(const std::string& src, const std::string& dst) {
  cfile in = cfile_open(src, "rb");
  if (!in) return -1;
  // The destination is created and truncated only after the source opened, so a missing source
  // leaves dst untouched.
  cfile out = cfile_open(dst, "wb");
  if (!out) return -1;
  std::string buf(65536, '\0');
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
    if (std::fwrite(buf.data(), 1, n, out.get()) != n) return -1;
  }
  // fread returns 0 both at end of file and on error; ferror tells them apart so a failed read is
  // not taken for a full copy.
  if (std::ferror(in.get())) return -1;
  return finish_write(std::move(out));
}

std::string rootpath(std::string_view p) {
  if (!p.empty() && p[0] == '/') return std::string(p);
  // Relative paths: "etc/x" gives "/etc/x" for root "/" and "/mnt/etc/x" for root "/mnt".
  if (CF.root == "/") return "/" + std::string(p);
  return CF.root + "/" + std::string(p);
}

std::string_view path_tail(std::string_view p) {
  size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

std::string path_slash(std::string_view p) {
  std::string s(p);
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

int fd_write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // EINTR is retried; a zero-byte write counts as failure so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}
