// The settings of one vorka run (CF), repositories, and the configuration file.
#pragma once
#include <string>
#include <vector>
#include "core/strlist.h"

enum { SIG_NEVER = 0, SIG_OPTIONAL = 1, SIG_REQUIRED = 2 };
enum { USAGE_SEARCH = 1, USAGE_INSTALL = 2, USAGE_UPGRADE = 4, USAGE_ALL = 7 };

struct repo {
  std::string name;
  sv servers;  // URL templates with "$repo" and "$arch"
  int siglevel_db = SIG_OPTIONAL;
  int siglevel_pkg = SIG_OPTIONAL;
  int usage = USAGE_ALL;
};

struct settings {
  std::string root;
  std::string dbpath;
  std::string primary_cache;  // first entry of cachedir
  std::string gpgdir;
  sv hookdir;
  std::vector<repo> repos;
  int siglevel_db = 0;
  int siglevel_pkg = 0;
  int localfilesiglevel = 0;
  sv ignorepkg;
  sv ignoregroup;
  sv noupgrade;
  sv noextract;
  sv holdpkg;
  sv overwrite;
  sv assume_installed;
  sv cachedir;
  int paralleldownloads = 0;
  int checkspace = 0;
  std::string xfercommand;  // empty: use wget
  std::string architecture;
  char op = 0;
  sv targets;
  int noconfirm = 0;
  int needed = 0;
  int asdeps = 0;
  int asexplicit = 0;
  int downloadonly = 0;
  int print = 0;
  int quiet = 0;
  int refresh = 0;
  int upgrade = 0;
  int clean = 0;
  int nosave = 0;
  int nodeps = 0;
  int skipopt = 0;
  int recursive = 0;
  int cascade = 0;
  int info = 0;
  int list = 0;
  int search = 0;
  int owns = 0;
  int groups = 0;
  int check = 0;
  int check_files = 0;
  int foreign = 0;
  int native = 0;
  int explicit_ = 0;  // `explicit` is a C++ keyword
  int deps = 0;
  int unrequired = 0;
  int regex = 0;
  int file = 0;
};

extern settings CF;
// Directory of the main configuration file; relative Include paths use it.
extern std::string conf_dir;

// Reads the main configuration file: 0, or -1 (errno kept) if unopenable.
int conf_load(const std::string& path);
void conf_include(repo* r, const std::string& path, int depth);
void pm_add_list(sv& list, const std::string& text);
void sig_word(const std::string& word, int& db, int& pkg, bool& db_mark, bool& pkg_mark);
repo repo_new(const std::string& name);
// Applies sig_word to each word of value, markers starting clear.
void sig_words(const std::string& value, int& db, int& pkg);
// The machine name from uname: 0, or -1 (out unchanged).
int machine_name(std::string& out);
// Fills the defaults that neither the command line nor the file gave.
void conf_paths();
// Resets CF to its cleared state (tests and main).
void conf_reset();
