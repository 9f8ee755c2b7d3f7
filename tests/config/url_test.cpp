/*
 * Checks expand_url, which puts repo and arch into a mirror template and appends the file name
 * after exactly one slash.
 */
#include <gtest/gtest.h>

#include "config/url.h"

namespace {

TEST(ExpandUrl, Table) {
  struct {
    const char* tmpl;
    const char* repo;
    const char* arch;
    const char* file;
    const char* out;
  } cases[] = {
      {"srv/$repo/os/$arch/", "core", "x86_64", "core.db", "srv/core/os/x86_64/core.db"},
      {"m/$repo/$repo", "extra", "x86_64", "f", "m/extra/extra/f"},
      {"m/$rep", "extra", "x86_64", "f", "m/$rep/f"},
      {"///", "core", "x86_64", "f", "/f"},
      {"", "core", "x86_64", "f", "/f"},
      {"m/$arch$repo", "r", "a", "f", "m/ar/f"},
      {"m/$repo", "$arch", "x", "f", "m/$arch/f"},  // replaced text is not scanned again
      {"file:///srv/$repo//", "core", "x", "p.pkg", "file:///srv/core/p.pkg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand_url(c.tmpl, c.repo, c.arch, c.file), c.out) << c.tmpl;
}

}  // namespace
