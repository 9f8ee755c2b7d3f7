// -Qk / -Qkk: installed files that are missing or differ from their MTREE
// digest.
#include <cstdio>
#include <strings.h>
#include "config/conf.h"
#include "core/files.h"
#include "core/sha256.h"
#include "integrity/mtree.h"
#include "pkgdb/localdb.h"
#include "vorka/query.h"

namespace {

// 1 when the file has a recorded digest and its content no longer matches.
int file_modified(const pkg& p, const std::string& entry, const std::string& path) {
  std::string recorded;
  if (!mtree_check(p.mtree, entry, &recorded)) return 0;
  auto actual = sha256_file(path);
  return actual && strcasecmp(actual->c_str(), recorded.c_str()) != 0;
}

int check_package(const pkg& p) {
  int bad = 0;
  for (const auto& entry : p.files) {
    if (entry.ends_with('/')) continue;
    std::string path = rootpath(entry);
    if (!exists(path)) {
      std::printf("%s: %s is missing\n", p.name.c_str(), entry.c_str());
      bad = 1;
    } else if (CF.check_files && file_modified(p, entry, path)) {
      std::printf("%s: %s was modified\n", p.name.c_str(), entry.c_str());
      bad = 1;
    }
  }
  return bad;
}

}  // namespace

int query_check() {
  int bad = 0;
  for (const auto& p : *LOCAL) bad |= check_package(*p);
  return bad;
}
