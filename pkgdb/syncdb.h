// Repository databases: "<dbpath>/sync/<repo>.db", loaded into SYNC.
#pragma once
#include <optional>
#include <string>
#include "archive/tar.h"
#include "config/conf.h"
#include "pkgdb/pkg.h"

extern std::optional<pkg_list> SYNC;

void sync_load_all();
// Appends the database's packages to SYNC: tar walk result, -1 if unopenable.
int syncdb_load(const std::string& path, const repo& r);
// Per-entry reader of syncdb_load: every ".../desc" member becomes a
// record of r appended to out; always 0.
int sync_cb(const tar_entry& e, FILE* fp, const repo& r, pkg_list& out);
pkg* sync_find(std::string_view name);
