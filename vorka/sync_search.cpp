// The read-only question modes of -S over the repository databases.
#include <cstdio>
#include "config/conf.h"
#include "config/url.h"
#include "core/diag.h"
#include "core/text.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/install.h"
#include "vorka/print_info.h"
#include "vorka/sync.h"

namespace {

// Only the name is compared, so a different installed version still gets the mark.
const char* installed_mark(const pkg& p) { return local_find(p.name) ? " [installed]" : ""; }

void search_hit(const pkg& p) {
  if (CF.quiet) {
    std::printf("%s\n", p.name.c_str());
    return;
  }
  std::printf("%s/%s %s%s\n    %s\n", p.repo_name.c_str(), p.name.c_str(), p.version.c_str(),
              installed_mark(p), p.desc.c_str());
  if (p.groups.empty()) return;
  std::string line = "    (";
  // Groups are joined by single blanks: {"base", "devel"} prints "    (base devel)".
  for (size_t i = 0; i < p.groups.size(); i++) line += (i ? " " : "") + p.groups[i];
  std::printf("%s)\n", line.c_str());
}

void load_both() {
  sync_load_all();
  localdb_ensure();
}

}  // namespace

int sync_search() {
  // A pattern that fails to compile also ends with "no search term", whereas -Qs then matches
  // everything.
  regex_ptr re = CF.targets.empty() ? nullptr : re_compile(CF.targets[0]);
  if (!re) die("no search term");
  // The local database is loaded for the installed mark.
  load_both();
  for (const auto& p : *SYNC)
    if (rematch(re.get(), p->name) || rematch(re.get(), p->desc)) search_hit(*p);
  return 0;
}

int sync_info() {
  sync_load_all();
  for (const std::string& t : CF.targets) {
    // A missing target only warns; the exit status stays 0.
    if (const pkg* p = sync_find(t)) print_info(*p, p->repo_name);
    else warnx("package '%s' was not found", t.c_str());
  }
  return 0;
}

int sync_list() {
  load_both();
  for (const auto& p : *SYNC) {
    if (CF.quiet) std::printf("%s\n", p->name.c_str());
    else std::printf("%s %s%s\n", p->name.c_str(), p->version.c_str(), installed_mark(*p));
  }
  return 0;
}

// Needs no local database, since no installed mark is shown.
int sync_groups() {
  sync_load_all();
  for (const auto& p : *SYNC)
    for (const std::string& g : p->groups)
      if (CF.targets.empty() || sv_has(CF.targets, g))
        std::printf("%s %s\n", g.c_str(), p->name.c_str());
  return 0;
}

int sync_print() {
  sync_load_all();
  txn t = txn_new();
  sv targets = CF.targets;
  // Resolved without upgrade mode and without a lock; nothing is installed.
  if (resolve_install(targets, t, 0) != 0) return 1;
  for (const pkg* p : t.to_install) {
    // A negative or out-of-range repository index gets no URL, just like a repository without
    // servers.
    bool known = p->repo_index >= 0 && static_cast<size_t>(p->repo_index) < CF.repos.size();
    if (!known || CF.repos[p->repo_index].servers.empty()) {
      warnx("%s: its repository has no Server, no URL to print", p->name.c_str());
      continue;
    }
    const repo& r = CF.repos[p->repo_index];
    // Only the first server of the repository is used.
    std::printf("%s\n", expand_url(r.servers[0], r.name, CF.architecture, p->filename).c_str());
  }
  return 0;
}
