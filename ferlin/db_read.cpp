// Reading the existing repository database.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "archive/archive.h"
#include "core/diag.h"
#include "core/fd.h"
#include "core/files.h"
#include "ferlin/ferlin.h"

int radicb(const tar_entry& e, FILE* fp, pkg_list& db) {
  if (e.type != TAR_REG) return 0;
  if (path_tail(e.path) != "desc") {
    tar_skip(fp, e.size);
    return 0;
  }
  if (e.size <= 0) return 0;
  std::string text(static_cast<size_t>(e.size), '\0');
  if (tar_read(fp, text.data(), text.size()) < 0) return 1;
  auto p = pkg_new();
  desc_parse(*p, text);
  if (!p->name.empty() && !p->version.empty()) db.push_back(std::move(p));
  return 0;
}

namespace {

// 0 when path can be opened, 1 when it does not exist, -1 otherwise
// (errno set).
int db_probe(const std::string& path) {
  unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd) return 0;
  return errno == ENOENT ? 1 : -1;
}

}  // namespace

// A database that cannot be read to its end is refused rather than
// rewritten from what was read, which would drop the remaining entries.
int db_read(const std::string& path, pkg_list& db) {
  int probe = db_probe(path);
  if (probe == 1) return 0;
  auto stream = probe == 0 ? archive_open(path) : nullptr;
  if (!stream) {
    warnx("ferlin: cannot read db %s: %s", path.c_str(), std::strerror(errno ? errno : EIO));
    return -1;
  }
  tar_end end = TAR_END_EOF;
  int stopped = tar_stream(stream->fp, [&](const tar_entry& e, FILE* fp) { return radicb(e, fp, db); }, &end);
  int status = archive_close(*stream);
  if (stopped || end == TAR_END_TRUNCATED || end == TAR_END_BAD_HEADER || status != 0) {
    warnx("ferlin: bad db %s (left unchanged)", path.c_str());
    return -1;
  }
  return 0;
}
