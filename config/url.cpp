/*
 * Builds a download URL from a Server template: "m/$repo/$arch/" with repo core, arch x86_64 and
 * file a.db gives "m/core/x86_64/a.db".
 */
#include "config/url.h"

#include <string_view>

std::string expand_url(const std::string& tmpl, const std::string& repo,
                       const std::string& arch, const std::string& file) {
  std::string out;
  std::string_view t = tmpl;
  for (size_t i = 0; i < t.size();) {
    // substr clamps at the end, so a tail shorter than five bytes never matches and is copied byte
    // by byte.
    std::string_view next = t.substr(i, 5);
    if (next == "$repo") {
      out += repo;
      i += 5;
    } else if (next == "$arch") {
      out += arch;
      i += 5;
    } else {
      out += t[i++];
    }
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out + "/" + file;
}
