#include "transaction/extract.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "archive/archive.h"
#include "config/conf.h"
#include "core/diag.h"
#include "core/files.h"
#include "core/text.h"
#include "integrity/mtree.h"
#include "transaction/rootfs.h"

int LD_NEEDED = 0;

namespace {

constexpr size_t kChunk = 65536;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Sets the entry's attributes on the location itself (a link is not
// followed): through the fd when one is open, else through the parent.
void apply_xattrs(const rfs_loc& at, int fd, const std::vector<tar_xattr>& xattrs) {
  for (const tar_xattr& x : xattrs) {
    if (fd >= 0) {
      fsetxattr(fd, x.name.c_str(), x.value.data(), x.value.size(), 0);
    } else {
      std::string p = xasprintf("/proc/self/fd/%d/%s", at.dir.fd, at.leaf.c_str());
      lsetxattr(p.c_str(), x.name.c_str(), x.value.data(), x.value.size(), 0);
    }
  }
}

void set_time_at(const rfs_loc& at, int64_t mtime) {
  struct timespec ts[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  utimensat(at.dir.fd, at.leaf.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

void set_time_fd(int fd, int64_t mtime) {
  struct timespec ts[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  futimens(fd, ts);
}

// Clears the way for a new non-directory: 0 when nothing is left there.
// A directory that still holds entries is never emptied for it.
int clear_at(const rfs_loc& at) {
  struct stat st;
  if (fstatat(at.dir.fd, at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return rfs_remove_at(at);
}

void extract_dir(const tar_entry& e, const std::string& f) {
  if (rfs_mkdirp(f, e.mode ? e.mode : 0755) != 0) return;
  unique_fd fd = rfs_open(f, O_RDONLY | O_DIRECTORY);
  if (!fd) return;
  if (e.mode) fchmod(fd.fd, e.mode);
  rfs_loc none;
  apply_xattrs(none, fd.fd, e.xattrs);
  set_time_fd(fd.fd, e.mtime);
}

void extract_symlink(const tar_entry& e, const std::string& f, const rfs_loc& at) {
  if (clear_at(at) != 0 || symlinkat(e.linkname.c_str(), at.dir.fd, at.leaf.c_str()) != 0) {
    warnx("symlink %s failed", f.c_str());
    return;
  }
  apply_xattrs(at, -1, e.xattrs);
  set_time_at(at, e.mtime);
}

// A hard link to the archive path target, both resolved inside the root.
int link_in_root(const std::string& target, const rfs_loc& at) {
  rfs_loc t = rfs_locate(target);
  if (!t || clear_at(at) != 0) return -1;
  return linkat(t.dir.fd, t.leaf.c_str(), at.dir.fd, at.leaf.c_str(), 0);
}

void extract_hardlink(const tar_entry& e, const std::string& f, const rfs_loc& at,
                      extract_ctx& ctx) {
  if (link_in_root(e.linkname, at) == 0) {
    set_time_at(at, e.mtime);
    return;
  }
  ctx.hardlinks.push_back(f);
  ctx.hardlinks.push_back(e.linkname);
}

unique_fd create_file(const rfs_loc& at, bool beside) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  if (!beside && clear_at(at) != 0) return unique_fd();
  unique_fd fd(openat(at.dir.fd, at.leaf.c_str(), flags, 0600));
  if (!fd && beside && errno == ELOOP && unlinkat(at.dir.fd, at.leaf.c_str(), 0) == 0)
    fd = unique_fd(openat(at.dir.fd, at.leaf.c_str(), flags, 0600));
  return fd;
}

// Set when a member's data could not be written in full (a full disk): the
// package must not then be recorded as installed.
int write_failed = 0;

void copy_data(const tar_entry& e, FILE* fp, int fd) {
  static std::string buf(kChunk, '\0');
  int64_t left = e.size;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, kChunk));
    if (tar_read(fp, buf.data(), n) < 0) {
      tar_skip(fp, left);
      return;
    }
    // The walk goes on so the archive is consumed; the failure is reported
    // for the whole package.
    if (fd_write_all(fd, std::string_view(buf.data(), n)) != 0) write_failed = 1;
    left -= static_cast<int64_t>(n);
  }
}

void extract_file(const tar_entry& e, FILE* fp, const std::string& f, const rfs_loc& at,
                  bool beside) {
  unique_fd fd = create_file(at, beside);
  if (!fd) {
    warnx("cannot write %s", rootpath(beside ? f + ".vorkanew" : f).c_str());
    tar_skip(fp, e.size);
    return;
  }
  copy_data(e, fp, fd.fd);
  // The owner goes first: changing it clears set-id bits and file
  // capabilities, which the mode and attributes then put back.
  if (geteuid() == 0 && (e.uid != 0 || e.gid != 0)) fchown(fd.fd, e.uid, e.gid);
  fchmod(fd.fd, e.mode ? e.mode : 0644);
  apply_xattrs(at, fd.fd, e.xattrs);
  set_time_fd(fd.fd, e.mtime);
  if (is_lib_path(f)) LD_NEEDED = 1;
}

// Whether a protected path that exists is written beside as ".vorkanew".
bool keep_existing(const pkg& p, const std::string& f) {
  return !p.old_pkg || !file_matches_mtree(p.old_pkg->mtree, f, f);
}

// The location of dest, its parent created when missing; reuses the
// parent opened for the previous entry when it is the same directory.
rfs_loc& locate_cached(extract_ctx& ctx, const std::string& dest) {
  size_t cut = dest.rfind('/');
  std::string parent = cut == std::string::npos ? "" : dest.substr(0, cut);
  if (ctx.last && !parent.empty() && parent == ctx.last_parent) {
    ctx.last.leaf = dest.substr(cut + 1);
    return ctx.last;
  }
  if (!parent.empty()) rfs_mkdirp(parent, 0755);
  ctx.last = rfs_locate(dest);
  ctx.last_parent = ctx.last ? parent : "";
  return ctx.last;
}

void skip_entry(const tar_entry& e, FILE* fp) {
  if (e.type == TAR_REG) tar_skip(fp, e.size);
}

}  // namespace

int path_unsafe(std::string_view f) {
  if (!f.empty() && f[0] == '/') return 1;
  if (f.find("/../") != std::string_view::npos) return 1;
  if (f.size() > 2 && f.substr(f.size() - 3) == "/..") return 1;
  // A bare ".." or "../x" starts with "." and is skipped before this test.
  return 0;
}

int is_lib_path(std::string_view f) {
  return starts_with(f, "usr/lib/") || starts_with(f, "lib/") || starts_with(f, "usr/local/lib/");
}

int path_protected(const pkg& p, const std::string& f) {
  return sv_has(p.backup, f) || glob_hit(CF.noupgrade, f);
}

int file_matches_mtree(const std::string& mtree, const std::string& f, std::string_view rel) {
  std::string want;
  if (!mtree_check(mtree, f, &want) || want.empty()) return 0;
  std::optional<std::string> have = rfs_sha256(rel);
  return have && strcasecmp(have->c_str(), want.c_str()) == 0;
}

int extract_cb(const tar_entry& e, FILE* fp, extract_ctx& ctx) {
  const std::string& f = e.path;
  pkg& p = *ctx.p;
  if (name_hidden(f)) return skip_entry(e, fp), 0;
  if (path_unsafe(f)) {
    warnx("skipping unsafe path %s in %s", f.c_str(), p.name.c_str());
    return skip_entry(e, fp), 0;
  }
  p.files.push_back(e.type == TAR_DIR ? path_slash(f) : f);
  if (sv_has(CF.noextract, f) || glob_hit(CF.noextract, f)) return skip_entry(e, fp), 0;
  if (e.type == TAR_DIR) {
    ctx.last_parent.clear();
    return extract_dir(e, f), 0;
  }

  bool beside = path_protected(p, f) && rfs_exists(f) && keep_existing(p, f);
  std::string dest = beside ? f + ".vorkanew" : f;
  if (beside) std::printf("warning: %s installed as %s.vorkanew\n", f.c_str(), f.c_str());
  rfs_loc& at = locate_cached(ctx, dest);
  if (!at) {
    if (e.type == TAR_REG) warnx("cannot write %s", rootpath(dest).c_str());
    else if (e.type == TAR_SYMLINK) warnx("symlink %s failed", f.c_str());
    else if (e.type == TAR_HARDLINK) ctx.hardlinks.insert(ctx.hardlinks.end(), {f, e.linkname});
    return skip_entry(e, fp), 0;
  }
  if (e.type == TAR_REG) return extract_file(e, fp, f, at, beside), 0;
  if (e.type == TAR_SYMLINK) extract_symlink(e, f, at);
  else extract_hardlink(e, f, at, ctx);
  ctx.last_parent.clear();
  return 0;
}

void extract_hardlinks(extract_ctx& ctx) {
  for (size_t i = 0; i + 1 < ctx.hardlinks.size(); i += 2) {
    const std::string& f = ctx.hardlinks[i];
    const std::string& target = ctx.hardlinks[i + 1];
    rfs_loc at = rfs_locate(f);
    if (!at || link_in_root(target, at) != 0)
      warnx("hardlink %s -> %s failed", f.c_str(), target.c_str());
  }
  ctx.hardlinks.clear();
}

void widen_pipe(archive_stream& a) {
  if (a.pid > 0) fcntl(fileno(a.fp), F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups per MiB
}

int archive_damaged(archive_stream& a, tar_end end) {
  static std::string buf(kChunk, '\0');
  while (std::fread(buf.data(), 1, buf.size(), a.fp) > 0) {
  }
  int status = archive_close(a);
  return end == TAR_END_TRUNCATED || end == TAR_END_BAD_HEADER || end == TAR_END_STOPPED ||
         status != 0;
}

int extract_pkg(pkg& p) {
  std::unique_ptr<archive_stream> a = archive_open(p.file_path);
  if (!a) return EXTRACT_CANNOT_OPEN;
  widen_pipe(*a);
  p.files.clear();
  write_failed = 0;
  extract_ctx ctx;
  ctx.p = &p;
  tar_end end = TAR_END_EOF;
  tar_stream(a->fp, [&](const tar_entry& e, FILE* fp) { return extract_cb(e, fp, ctx); }, &end);
  int damaged = archive_damaged(*a, end);
  extract_hardlinks(ctx);
  if (damaged) return EXTRACT_DAMAGED;
  return write_failed ? EXTRACT_WRITE_FAILED : EXTRACT_OK;
}
