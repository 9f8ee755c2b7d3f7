// The files operation (-F): which repository package ships a path,
// searched in the ".files" databases of the configured repositories.
#include "config/conf.h"
#include "archive/archive.h"
#include "core/diag.h"
#include "core/files.h"
#include "integrity/refresh.h"
#include "transaction/lock.h"
#include "vorka/files.h"
#include "vorka/ops.h"
#include "vorka/query.h"

namespace {

// A repository without "<name>.files" in the sync directory is passed over silently.
void search_repo(const repo& r, const std::string& target) {
  std::string path = CF.dbpath + "/sync/" + r.name + ".files";
  if (!exists(path)) return;
  files_ctx ctx;
  ctx.exact = CF.regex ? 0 : 1;
  // An invalid expression leaves regex null, and the walk still runs.
  if (CF.regex) ctx.regex = re_compile(target);
  ctx.target = target;
  ctx.quiet = CF.quiet;
  auto a = archive_open(path);
  if (!a) return;
  // Every archive entry goes to files_cb, which prints the matching lines.
  tar_stream(a->fp, [&](const tar_entry& e, FILE* fp) { return files_cb(e, fp, ctx); });
  archive_close(*a);
}

}  // namespace

int op_files() {
  if (CF.refresh) {
    // The lock is taken only when refreshing; a plain search runs without it.
    if (db_lock() != 0) return 1;
    sync_refresh(1);
  }
  // Only the first target is searched; with none the operation does nothing and returns 0.
  if (CF.targets.empty()) return 0;
  std::string target = owns_key(CF.targets[0], CF.root);
  // An empty key is fatal.
  if (target.empty()) die("invalid file target");
  for (const repo& r : CF.repos) search_repo(r, target);
  return 0;
}
