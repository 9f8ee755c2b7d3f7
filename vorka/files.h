// Searching the repositories' files databases (-F).
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include "archive/tar.h"
#include "core/text.h"

// What one walk over a files database looks for.
struct files_ctx {
  regex_ptr regex;  // regular-expression mode: the compiled target (null if invalid)
  int exact = 1;    // 1: lines must equal target
  std::string target;
  int quiet = 0;
};

// Per-entry reader: prints each line of a ".../files" member that matches.
// Always 0, so the walk goes on.
int files_cb(const tar_entry& e, FILE* fp, const files_ctx& ctx);

// A package directory "name-pkgver-pkgrel" split at its second-to-last "-";
// the whole text is the name when there are fewer than two "-" after the
// first character.
struct name_version {
  std::string_view name, version;
};
name_version split_pkg_dir(std::string_view dir);
