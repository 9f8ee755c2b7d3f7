// Text and terminal helpers.
#pragma once
#include <cstdint>
#include <memory>
#include <regex.h>
#include <string>
#include <string_view>
#include "core/strlist.h"

// Decodes Base64, skipping every byte outside the alphabet.
std::string b64decode(std::string_view text);
// "1023 B", "1.5 KiB", ... "16777216.0 TiB".
std::string human(uint64_t bytes);
// Asks ":: question [Y/n] " on stdout; 1 yes, 0 no. CF.noconfirm: default.
int ask(const std::string& question, int def);
// 1 if any shell pattern (fnmatch, no flags) matches path.
int glob_hit(const sv& patterns, const std::string& path);

struct regex_deleter {
  void operator()(regex_t* r) const;
};
using regex_ptr = std::unique_ptr<regex_t, regex_deleter>;
// POSIX extended, case-insensitive, no sub-matches; null if invalid.
regex_ptr re_compile(const std::string& pattern);
// 1 if re matches somewhere in text; a null re never matches.
int rematch(const regex_t* re, const std::string& text);
