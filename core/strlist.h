// String lists (the system's `sv`) and small string helpers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

using sv = std::vector<std::string>;

// 1 if some item equals s byte for byte.
int sv_has(const sv& list, std::string_view s);
// Removes later duplicates in place, keeping first occurrences in order.
void sv_dedupe(sv& list);
// Removes leading and trailing white space (isspace in the C locale).
void strip_space(std::string& s);
// Splits on blanks and tabs, dropping empty words.
sv split_words(std::string_view text);
