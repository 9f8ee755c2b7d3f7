// Package files: metadata, scriptlet, MTREE text and file list.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "archive/tar.h"
#include "pkgdb/pkg.h"

// Null when the file is no archive or yields no name and version.
std::unique_ptr<pkg> pkg_load_file(const std::string& path, int with_files);
std::unique_ptr<pkg> pkginfo_parse(std::string_view text);
// Per-entry reader of pkg_load_file: 0 to go on, 1 when a metadata
// member cannot be read whole.
int load_cb(const tar_entry& e, FILE* fp, std::unique_ptr<pkg>& p, int with_files);
