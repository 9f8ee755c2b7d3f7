// Reader of the main configuration file and its included files.
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <libgen.h>
#include <string_view>

#include "config/conf.h"
#include "core/cfile.h"
#include "core/diag.h"

namespace {

constexpr int include_depth_limit = 17;
// Included files read for one Include line of the main file, nested ones
// counted: a file that includes itself twice would otherwise be read 2^16
// times (and k times, k^16).
constexpr int include_file_limit = 256;
int include_files_read = 0;

// Reads lines of at most 4095 bytes (longer ones come in pieces), stripped;
// empty lines and comment lines are skipped. A read error ends the file.
template <typename Fn>
void each_line(FILE* f, Fn fn) {
  char buf[4096];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line = buf;
    strip_space(line);
    if (line.empty() || line[0] == '#') continue;
    fn(line);
  }
}

std::string dir_of(const std::string& path) {
  std::string copy = path;
  return dirname(copy.data());
}

int parse_count(const std::string& value) {
  long n = std::strtol(value.c_str(), nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

void set_architecture(const std::string& value) {
  if (value == "auto")
    machine_name(CF.architecture);
  else
    CF.architecture = value;
}

void option_key(const std::string& key, const std::string& value) {
  if (key == "RootDir") CF.root = value;
  else if (key == "DBPath") CF.dbpath = value;
  else if (key == "CacheDir") pm_add_list(CF.cachedir, value);
  else if (key == "HookDir") CF.hookdir.push_back(value);
  else if (key == "GPGDir") CF.gpgdir = value;
  else if (key == "HoldPkg") pm_add_list(CF.holdpkg, value);
  else if (key == "IgnorePkg") pm_add_list(CF.ignorepkg, value);
  else if (key == "IgnoreGroup") pm_add_list(CF.ignoregroup, value);
  else if (key == "NoUpgrade") pm_add_list(CF.noupgrade, value);
  else if (key == "NoExtract") pm_add_list(CF.noextract, value);
  else if (key == "Architecture") set_architecture(value);
  else if (key == "XferCommand") CF.xfercommand = value;
  else if (key == "ParallelDownloads") CF.paralleldownloads = parse_count(value);
  else if (key == "CheckSpace") CF.checkspace = 1;
  else if (key == "NoCheckSpace") CF.checkspace = 0;
  else if (key == "SigLevel") sig_words(value, CF.siglevel_db, CF.siglevel_pkg);
  else if (key == "LocalFileSigLevel") {
    int db = CF.localfilesiglevel;
    sig_words(value, db, CF.localfilesiglevel);
  }
}

int usage_bits(const std::string& value) {
  int usage = 0;
  for (const std::string& w : split_words(value)) {
    if (w == "Search") usage |= USAGE_SEARCH;
    else if (w == "Install") usage |= USAGE_INSTALL;
    else if (w == "Upgrade") usage |= USAGE_UPGRADE;
    else if (w == "Sync" || w == "All") usage |= USAGE_ALL;
  }
  return usage;
}

void repo_key(repo& r, const std::string& key, const std::string& value) {
  if (key == "Server") {
    r.servers.push_back(value);
  } else if (key == "SigLevel") {
    r.siglevel_db = CF.siglevel_db;
    r.siglevel_pkg = CF.siglevel_pkg;
    sig_words(value, r.siglevel_db, r.siglevel_pkg);
  } else if (key == "Usage") {
    r.usage = usage_bits(value);
  }
}

// "key=value" with both sides stripped; a line without "=" is a bare key.
void split_key(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  key = line.substr(0, eq);
  value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  strip_space(key);
  strip_space(value);
}

// An included file's "Server" or "Include" line: the key word followed
// directly by a blank or "=". Gives the stripped text after the first "=",
// or nothing when the line is not that key or has no "=".
bool include_value(const std::string& line, std::string_view word, std::string& value) {
  if (line.compare(0, word.size(), word) != 0 || line.size() <= word.size()) return false;
  char next = line[word.size()];
  if (next != ' ' && next != '=') return false;
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  value = line.substr(eq + 1);
  strip_space(value);
  return true;
}

struct main_reader {
  std::string section;
  bool in_section = false;
  long current = -1;  // index into CF.repos, -1 for none

  repo* current_repo() { return current < 0 ? nullptr : &CF.repos[current]; }

  void header(const std::string& line) {
    size_t close = line.find(']');
    if (close == std::string::npos) return;
    section = line.substr(1, close - 1);
    in_section = true;
    current = -1;
    if (section == "options") return;
    CF.repos.push_back(repo_new(section));
    current = static_cast<long>(CF.repos.size()) - 1;
  }

  void line(const std::string& text) {
    if (text[0] == '[') return header(text);
    std::string key, value;
    split_key(text, key, value);
    if (key.empty()) return;
    if (key == "Include") return conf_include(current_repo(), value, 1);
    if (repo* r = current_repo()) return repo_key(*r, key, value);
    if (in_section && section == "options") option_key(key, value);
  }
};

}  // namespace

void conf_include(repo* r, const std::string& path, int depth) {
  if (depth >= include_depth_limit) {
    warnx("include depth limit: %s", path.c_str());
    return;
  }
  if (depth == 1) include_files_read = 0;
  if (++include_files_read > include_file_limit) {
    if (include_files_read == include_file_limit + 1) warnx("include limit reached: %s", path.c_str());
    return;
  }
  std::string full = !path.empty() && path[0] == '/' ? path : conf_dir + "/" + path;
  cfile f = cfile_open(full, "r");
  if (!f) {
    warnx("cannot open include %s", full.c_str());
    return;
  }
  each_line(f.get(), [&](const std::string& line) {
    std::string value;
    if (include_value(line, "Server", value)) {
      if (r) r->servers.push_back(value);
    } else if (include_value(line, "Include", value)) {
      conf_include(r, value, depth + 1);
    }
  });
}

int conf_load(const std::string& path) {
  CF.repos.clear();
  CF.siglevel_db = SIG_OPTIONAL;
  CF.siglevel_pkg = SIG_OPTIONAL;
  CF.localfilesiglevel = SIG_OPTIONAL;
  cfile f = cfile_open(path, "r");
  if (!f) return -1;
  conf_dir = dir_of(path);
  main_reader reader;
  each_line(f.get(), [&](const std::string& line) { reader.line(line); });
  return 0;
}
