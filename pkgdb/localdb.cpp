/*
 * Loads the local package database once into LOCAL, one package per directory under
 * "<dbpath>/local", read from its desc and companion files. local_find looks names up through
 * local_index, which localdb_load and localdb_remove reset whenever LOCAL changes.
 */
#include "pkgdb/localdb.h"

#include <dirent.h>

#include "config/conf.h"
#include "core/files.h"
#include "pkgdb/local_index.h"

// Unset until loaded; an empty list means it was loaded with no packages.
std::optional<pkg_list> LOCAL;

pkg_index& local_index() {
  static pkg_index ix;
  return ix;
}

namespace {

struct dir_closer {
  void operator()(DIR* d) const { closedir(d); }
};

void read_lines_into(sv& list, const std::string& path) {
  auto text = aread(path);
  if (!text) return;
  for_each_line(*text, [&](std::string_view line) { list.emplace_back(line); });
}

void read_files(pkg& p, const std::string& path) {
  auto text = aread(path);
  if (!text) return;
  bool first = true;
  for_each_line(*text, [&](std::string_view line) {
    // Only a leading "%FILES%" header is dropped; the same text further down is kept as a path.
    if (!(first && line == "%FILES%")) p.files.emplace_back(line);
    first = false;
  });
}

void read_text(std::string& field, const std::string& path) {
  if (auto text = aread(path)) field = std::move(*text);
}

// One package directory; null when its desc is missing or incomplete.
std::unique_ptr<pkg> load_entry(const std::string& dir) {
  auto desc = aread(dir + "/desc");
  if (!desc) return nullptr;
  auto p = pkg_new();
  desc_parse(*p, *desc);
  // A desc without a name or version yields no package, so that directory is skipped.
  if (p->name.empty() || p->version.empty()) return nullptr;
  read_files(*p, dir + "/files");
  read_text(p->install, dir + "/install");
  read_text(p->mtree, dir + "/mtree");
  for (const auto& [file, list] : local_list_files()) read_lines_into((*p).*list, dir + "/" + file);
  return p;
}

}  // namespace

const std::vector<std::pair<const char*, sv pkg::*>>& local_list_files() {
  static const std::vector<std::pair<const char*, sv pkg::*>> files = {
      {"groups", &pkg::groups},         {"license", &pkg::license},
      {"depends", &pkg::depends},       {"optdepends", &pkg::optdepends},
      {"provides", &pkg::provides},     {"conflicts", &pkg::conflicts},
      {"replaces", &pkg::replaces},     {"backup", &pkg::backup},
  };
  return files;
}

bool local_name_ok(const pkg& p) {
  auto plain = [](const std::string& s) { return !s.empty() && s.find('/') == std::string::npos; };
  return plain(p.name) && plain(p.version) && p.name[0] != '.';
}

int localdb_load() {
  // Loading happens once, and later calls keep the list as it is. A missing local directory still
  // leaves an empty, loaded list.
  if (LOCAL) return 0;
  LOCAL.emplace();
  index_reset(local_index());
  std::string base = CF.dbpath + "/local";
  std::unique_ptr<DIR, dir_closer> d(opendir(base.c_str()));
  if (!d) return 0;
  while (struct dirent* de = readdir(d.get())) {
    if (de->d_name[0] == '.') continue;  // also unfinished entries being written
    if (auto p = load_entry(base + "/" + de->d_name)) LOCAL->push_back(std::move(p));
  }
  return 0;
}

void localdb_ensure() {
  if (!LOCAL) localdb_load();
}

pkg* local_find(std::string_view name) {
  // Before localdb_load runs, nothing is found, even when packages exist on disk.
  if (!LOCAL) return nullptr;
  return index_find(local_index(), *LOCAL, name);
}

std::string local_dir(const pkg& p) { return CF.dbpath + "/local/" + p.name + "-" + p.version; }

std::unique_ptr<pkg> localdb_remove(pkg* p) {
  // The directory is removed only when local_name_ok holds, so the rmrf path stays one entry under
  // local.
  if (local_name_ok(*p)) rmrf(local_dir(*p));
  if (!LOCAL) return nullptr;
  for (auto& slot : *LOCAL) {
    if (slot.get() != p) continue;
    std::unique_ptr<pkg> out = std::move(slot);
    // The last element fills the slot, so order is not kept. Positions change, which is why the
    // index is reset.
    slot = std::move(LOCAL->back());
    LOCAL->pop_back();
    index_reset(local_index());
    return out;
  }
  return nullptr;
}
