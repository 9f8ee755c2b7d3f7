/*
 * Holds the run's global settings CF and the configuration directory, resets both, builds
 * repository entries and reads the machine name from uname.
 */
#include <sys/utsname.h>

#include "config/conf.h"

settings CF;
std::string conf_dir;

void conf_reset() {
  CF = settings{};
  conf_dir.clear();
}

void pm_add_list(sv& list, const std::string& text) {
  for (std::string& w : split_words(text)) list.push_back(std::move(w));
}

repo repo_new(const std::string& name) {
  repo r;
  r.name = name;
  // A new repository copies the global signature levels as they are at call time, so those must be
  // set before repo_new runs.
  r.siglevel_db = CF.siglevel_db;
  r.siglevel_pkg = CF.siglevel_pkg;
  r.usage = USAGE_ALL;
  return r;
}

int machine_name(std::string& out) {
  struct utsname u;
  if (uname(&u) != 0) return -1;
  out = u.machine;
  return 0;
}
