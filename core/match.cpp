/*
 * Matches paths against shell patterns and text against POSIX regular expressions; regex_ptr frees
 * a compiled expression with regfree before deleting its block.
 */
#include <fnmatch.h>

#include "core/text.h"

int glob_hit(const sv& patterns, const std::string& path) {
  for (const std::string& p : patterns)
    if (fnmatch(p.c_str(), path.c_str(), 0) == 0) return 1;
  return 0;
}

void regex_deleter::operator()(regex_t* r) const {
  regfree(r);
  delete r;
}

regex_ptr re_compile(const std::string& pattern) {
  regex_ptr re(new regex_t);
  // REG_NOSUB fits rematch, which only asks whether a match exists, never where.
  if (regcomp(re.get(), pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
    // regcomp left nothing to free; release the bare block only.
    delete re.release();
    return nullptr;
  }
  return re;
}

int rematch(const regex_t* re, const std::string& text) {
  if (!re) return 0;
  return regexec(re, text.c_str(), 0, nullptr, 0) == 0 ? 1 : 0;
}
