/*
 * Provides string-list lookup and order-keeping de-duplication, white-space trimming, and
 * splitting on blanks and tabs.
 */
#include "core/strlist.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

int sv_has(const sv& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end() ? 1 : 0;
}

void sv_dedupe(sv& list) {
  std::unordered_set<std::string> seen;
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); i++) {
    // insert fails for a repeat, so only first occurrences move down to kept: {a, b, a, c} becomes
    // {a, b, c}.
    if (!seen.insert(list[i]).second) continue;
    if (kept != i) list[kept] = std::move(list[i]);
    kept++;
  }
  list.resize(kept);
}

static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void strip_space(std::string& s) {
  size_t end = s.size();
  while (end > 0 && is_space(s[end - 1])) end--;
  size_t start = 0;
  while (start < end && is_space(s[start])) start++;
  // The tail goes first so start is still a valid index when the front is erased.
  s.erase(end);
  s.erase(0, start);
}

sv split_words(std::string_view text) {
  sv words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') i++;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}
