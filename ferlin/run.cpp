// One run of ferlin: read the database, apply the targets, write it anew
// beside the old one and rename it into place.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "core/diag.h"
#include "ferlin/ferlin.h"

namespace {

// A temporary file that is deleted unless it was renamed away, so that a
// failed run leaves nothing but the untouched old database.
struct temp_path {
  std::string path;
  explicit temp_path(std::string p) : path(std::move(p)) {}
  temp_path(const temp_path&) = delete;
  temp_path& operator=(const temp_path&) = delete;
  ~temp_path() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  void release() { path.clear(); }
};

int rename_or_warn(temp_path& from, const std::string& to, bool name_both) {
  if (::rename(from.path.c_str(), to.c_str()) == 0) {
    from.release();
    return 0;
  }
  if (name_both)
    warnx("ferlin: rename %s %s: %s", from.path.c_str(), to.c_str(), std::strerror(errno));
  else
    warnx("ferlin: rename: %s", std::strerror(errno));
  return -1;
}

// Steps from the plain tar to the renamed database: 0 or -1.
int db_store(const std::string& db_path, const pkg_list& db) {
  int pid = static_cast<int>(::getpid());
  temp_path tar(xasprintf("%s.tmp%d.tar", db_path.c_str(), pid));
  temp_path out(xasprintf("%s.tmp%d.out", db_path.c_str(), pid));
  if (db_write_tar(tar.path, db)) {
    warnx("ferlin: cannot write %s", tar.path.c_str());
    return -1;
  }
  std::string program = db_compressor(db_path);
  if (program.empty() ? rename_or_warn(tar, out.path, false) : db_compress(tar.path, out.path, program))
    return -1;
  return rename_or_warn(out, db_path, true);
}

}  // namespace

int ferlin_run(int argc, char** argv) {
  ferlin_args args;
  if (int rc = ferlin_parse(argc, argv, args)) return rc;
  pkg_list db;
  if (db_read(args.db, db)) return 1;
  int removed = 0;
  if (args.remove)
    removed = db_remove(db, args.names);
  else if (db_add(db, args.files))
    return 1;
  if (db_store(args.db, db)) return 1;
  if (!qmode) {
    if (args.remove)
      std::printf("ferlin: %s: %d removed\n", args.db.c_str(), removed);
    else
      std::printf("ferlin: %s: %zu entries\n", args.db.c_str(), db.size());
  }
  return 0;
}
