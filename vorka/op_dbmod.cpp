// The database operation (-D): changes the install reason of installed
// packages by rewriting the REASON section of their desc files.
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include "config/conf.h"
#include "core/diag.h"
#include "core/fd.h"
#include "core/files.h"
#include "pkgdb/localdb.h"
#include "transaction/lock.h"
#include "vorka/dbmod.h"
#include "vorka/ops.h"

namespace {

bool is_header(std::string_view line) { return line.front() == '%' && line.back() == '%'; }

}  // namespace

std::string reason_rewrite(std::string_view desc, int reason) {
  std::string out, section = xasprintf("%%REASON%%\n%d\n\n", reason);
  bool in_reason = false, written = false;
  for_each_line(desc, [&](std::string_view line) {
    if (is_header(line)) {
      if (in_reason && !written) {
        out += section;
        written = true;
      }
      in_reason = line == "%REASON%";
    }
    if (in_reason) return;
    out += line;
    out += '\n';
  });
  if (!written) out += section;
  return out;
}

namespace {

// Writes text to path (created or truncated, never through a link): 0 or -1.
int write_new(const std::string& path, const std::string& text) {
  unique_fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return -1;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd.fd, text.data() + done, text.size() - done);
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  if (fsync(fd.fd) != 0) return -1;
  return close(fd.release()) == 0 ? 0 : -1;
}

// Rewrites the entry's desc file; an entry that cannot be read or whose
// new text cannot be written whole is left as it was.
void desc_rewrite(const pkg& p) {
  std::string dir = local_dir(p);
  std::optional<std::string> desc = aread(dir + "/desc");
  if (!desc) return;
  std::string tmp = dir + ".desc.tmp";
  if (write_new(tmp, reason_rewrite(*desc, p.reason)) != 0) {
    unlink(tmp.c_str());
    return;
  }
  if (rename(tmp.c_str(), (dir + "/desc").c_str()) != 0) unlink(tmp.c_str());
}

}  // namespace

int op_dbmod() {
  if (db_lock() != 0) return 1;
  localdb_ensure();
  for (const std::string& t : CF.targets) {
    pkg* p = local_find(t);
    if (!p) {
      warnx("package '%s' not found", t.c_str());
      return 1;
    }
    p->reason = CF.asdeps ? 1 : 0;
    desc_rewrite(*p);
  }
  return 0;
}
