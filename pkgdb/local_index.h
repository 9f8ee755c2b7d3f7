// Shared between the local database's reader and writer.
#pragma once
#include <utility>
#include <vector>
#include "pkgdb/pkg_index.h"

// Name index of LOCAL; reset it whenever LOCAL changes.
pkg_index& local_index();
// The per-list companion files, in the order they are written and read.
const std::vector<std::pair<const char*, sv pkg::*>>& local_list_files();
// True when name and version make one harmless directory name under
// "local": both present, no "/", and no leading "." (which would hide it).
bool local_name_ok(const pkg& p);
