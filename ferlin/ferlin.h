// ferlin: adds package files to, and removes packages from, a repository
// database archive.
#pragma once
#include <cstdio>
#include <string>
#include "core/strlist.h"
#include "pkgdb/pkg.h"
#include "archive/tar.h"

// Set by -q / --quiet: no progress or summary lines.
extern int qmode;

struct ferlin_args {
  std::string db;   // database path
  sv files;         // package files to add
  sv names;         // package names to remove (after -d)
  bool remove = false;
};

// 0 with args filled, or 2 after printing the usage line.
int ferlin_parse(int argc, char** argv, ferlin_args& args);
// The whole program after main; returns the exit status.
int ferlin_run(int argc, char** argv);

// The compressor for a database path ("zstd", "gzip"), or "" for none.
std::string db_compressor(const std::string& path);

// Reads the existing database into db: 0, or -1 after a warning. A missing
// database is empty.
int db_read(const std::string& path, pkg_list& db);
// Per-entry callback that collects the desc members into db.
int radicb(const tar_entry& e, FILE* fp, pkg_list& db);

// Adds each package file, replacing an entry of the same name and
// architecture in place: 0, or -1 after a warning.
int db_add(pkg_list& db, const sv& files);
// Drops every entry named in names; the number dropped.
int db_remove(pkg_list& db, const sv& names);

// The entry text of one package, fields in repository order.
std::string entry_text(const pkg& p);
// Appends "%KEY%\n", one line per element and an empty line; nothing for an
// empty list.
void list_emit(std::string& out, const char* key, const sv& list);

// Writes db as a plain tar file at path: 0, or -1 (nothing printed).
int db_write_tar(const std::string& path, const pkg_list& db);
// Runs "program -q -c" from input to output: 0, or -1 after a warning.
int db_compress(const std::string& input, const std::string& output, const std::string& program);
