// The local database of installed packages: "<dbpath>/local/<name>-<version>/".
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <cstdint>
#include "pkgdb/pkg.h"

// Installed packages; nullopt until loaded.
extern std::optional<pkg_list> LOCAL;

int localdb_load();
void localdb_ensure();
pkg* local_find(std::string_view name);
std::string local_dir(const pkg& p);
// Writes p's entry and makes it the installed version of its name; on
// success the record belongs to LOCAL and the returned pointer refers to
// it; null on failure (nothing installed changes).
pkg* localdb_write(std::unique_ptr<pkg> p);
// Deletes p's directory and takes it out of LOCAL; returns the record,
// which the caller now owns.
std::unique_ptr<pkg> localdb_remove(pkg* p);
// The desc file of an installed entry, with the given install time.
std::string local_desc_text(const pkg& p, int64_t installdate);
void sv_write_file(const std::string& dir, const std::string& name, const sv& list);
