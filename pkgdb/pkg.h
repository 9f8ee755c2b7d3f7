// The package record and the entry-file format.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/strlist.h"

enum { ACT_INSTALL = 0, ACT_UPGRADE = 1, ACT_REMOVE = 2 };

// One package, whatever it came from. Empty strings stand for absent ones.
struct pkg {
  std::string name, version, base, desc, url, arch, filename, packager, sha256sum, pgpsig;
  uint64_t csize = 0;
  uint64_t isize = 0;
  int64_t builddate = 0;
  int64_t installdate = 0;
  sv depends, optdepends, makedepends, checkdepends, provides, conflicts, replaces, groups,
      license, backup;
  sv files;             // root-relative paths; directories end with "/"
  std::string install;  // scriptlet text
  std::string mtree;    // .MTREE text
  int reason = 0;       // 0 explicit, 1 dependency
  int repo_index = -1;
  std::string repo_name;
  // Transaction marks.
  int action = ACT_INSTALL;
  int dep_only = 0;
  std::string old_version;
  std::string file_path;
  pkg* old_pkg = nullptr;  // borrowed: the installed record being upgraded
};

// Lists that own their records (LOCAL, SYNC), and borrowed lists.
using pkg_list = std::vector<std::unique_ptr<pkg>>;
using pkg_refs = std::vector<pkg*>;

std::unique_ptr<pkg> pkg_new();
// Base-10 numbers with the C conversion rules (leading blanks and a sign
// accepted, stops at the first non-digit, no digits give 0).
uint64_t text_u64(std::string_view s);
int64_t text_i64(std::string_view s);
// Merges an entry-file text into p; never fails.
void desc_parse(pkg& p, std::string_view text);
// Appends one entry-file section: "%KEY%\n" value "\n\n".
void desc_section(std::string& out, std::string_view key, std::string_view value);
// Calls fn(line) for each non-empty line of text.
template <class F>
void for_each_line(std::string_view text, F&& fn) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    if (nl > pos) fn(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
}
