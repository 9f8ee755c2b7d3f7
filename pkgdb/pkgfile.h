// Package files: metadata, scriptlet, MTREE text and file list.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "pkgdb/pkg.h"

// Null when the file is no archive or yields no name and version.
std::unique_ptr<pkg> pkg_load_file(const std::string& path, int with_files);
std::unique_ptr<pkg> pkginfo_parse(std::string_view text);
