// Writing one installed package's entry. The entry is written completely
// under a hidden temporary name and renamed into place before the previous
// version's directory goes, so an interruption never leaves an installed
// package without an entry (and never leaves a half-written one that the
// next run would load).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/diag.h"
#include "core/files.h"
#include "pkgdb/local_index.h"
#include "pkgdb/localdb.h"

namespace {

void optional_section(std::string& out, const char* key, const std::string& value) {
  if (!value.empty()) desc_section(out, key, value);
}

int write_list(const std::string& dir, const std::string& name, const sv& list,
               std::string_view head = {}) {
  if (list.empty()) return 0;
  std::string text(head);
  for (const auto& s : list) {
    text += s;
    text += '\n';
  }
  return awrite(dir + "/" + name, text);
}

// A text up to its first NUL byte, as the scriptlet and MTREE files hold.
int write_text(const std::string& dir, const char* name, const std::string& text) {
  if (text.empty()) return 0;
  return awrite(dir + "/" + name, std::string_view(text.c_str()));
}

int write_entry(const std::string& dir, const pkg& p) {
  if (awrite(dir + "/desc", local_desc_text(p, time(nullptr))) != 0) return -1;
  int rc = 0;
  for (const auto& [file, list] : local_list_files()) rc |= write_list(dir, file, p.*list);
  rc |= write_list(dir, "files", p.files, "%FILES%\n");
  rc |= write_text(dir, "install", p.install);
  rc |= write_text(dir, "mtree", p.mtree);
  return rc;
}

// Puts the finished directory tmp at final. An existing final directory (the
// same version written again) is swapped out atomically and then removed.
int commit_dir(const std::string& tmp, const std::string& final_dir) {
  if (!exists(final_dir)) return rename(tmp.c_str(), final_dir.c_str());
  if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, final_dir.c_str(), RENAME_EXCHANGE) == 0) {
    rmrf(tmp);  // now the previous contents
    return 0;
  }
  // File systems without exchange: move the old entry aside first.
  std::string old = tmp + ".old";
  if (rename(final_dir.c_str(), old.c_str()) != 0) return -1;
  if (rename(tmp.c_str(), final_dir.c_str()) != 0) {
    rename(old.c_str(), final_dir.c_str());
    return -1;
  }
  rmrf(old);
  return 0;
}

pkg* install_record(std::unique_ptr<pkg> p, const std::string& final_dir) {
  pkg* out = p.get();
  index_reset(local_index());
  for (auto& slot : *LOCAL) {
    if (slot->name != out->name) continue;
    std::string old_dir = local_dir(*slot);
    if (old_dir != final_dir && local_name_ok(*slot)) rmrf(old_dir);
    slot = std::move(p);
    return out;
  }
  LOCAL->push_back(std::move(p));
  return out;
}

}  // namespace

std::string local_desc_text(const pkg& p, int64_t installdate) {
  std::string out;
  desc_section(out, "NAME", p.name);
  desc_section(out, "VERSION", p.version);
  optional_section(out, "BASE", p.base);
  optional_section(out, "DESC", p.desc);
  optional_section(out, "URL", p.url);
  optional_section(out, "ARCH", p.arch);
  optional_section(out, "PACKAGER", p.packager);
  desc_section(out, "BUILDDATE", std::to_string(p.builddate));
  desc_section(out, "INSTALLDATE", std::to_string(installdate));
  desc_section(out, "SIZE", std::to_string(p.isize));
  desc_section(out, "REASON", std::to_string(p.reason));
  return out;
}

void sv_write_file(const std::string& dir, const std::string& name, const sv& list) {
  write_list(dir, name, list);
}

pkg* localdb_write(std::unique_ptr<pkg> p) {
  localdb_ensure();
  if (!local_name_ok(*p)) return nullptr;  // names come from package files
  std::string final_dir = local_dir(*p);
  std::string tmp = xasprintf("%s/local/.%s-%s.tmp%d", CF.dbpath.c_str(), p->name.c_str(),
                              p->version.c_str(), static_cast<int>(getpid()));
  rmrf(tmp);  // left over by an earlier run that had this process id
  if (mkdirp(tmp, 0755) != 0 || write_entry(tmp, *p) != 0 || commit_dir(tmp, final_dir) != 0) {
    rmrf(tmp);
    return nullptr;
  }
  return install_record(std::move(p), final_dir);
}
