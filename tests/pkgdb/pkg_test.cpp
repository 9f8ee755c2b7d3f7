// The package record and the entry-file reader.
#include <gtest/gtest.h>

#include "pkgdb/pkg.h"

namespace {

// pkg_new starts a record with no repository, index -1, and with empty lists.
TEST(Pkg, NewRecord) {
  auto p = pkg_new();
  EXPECT_EQ(p->repo_index, -1);
  EXPECT_EQ(p->reason, 0);
  EXPECT_TRUE(p->depends.empty());
  EXPECT_TRUE(p->files.empty());
  EXPECT_EQ(p->old_pkg, nullptr);
}

// Parses into a default-constructed pkg rather than one from pkg_new.
pkg parsed(std::string_view text) {
  pkg p;
  desc_parse(p, text);
  return p;
}

TEST(DescParse, BlankLinesAreOptional) {
  // A missing final newline and extra blank lines anywhere give the same result.
  pkg tight = parsed("%NAME%\nfoo\n%VERSION%\n1.0-1");
  pkg loose = parsed("\n\n%NAME%\nfoo\n\n\n%VERSION%\n1.0-1\n\n");
  EXPECT_EQ(tight.name, "foo");
  EXPECT_EQ(tight.version, "1.0-1");
  EXPECT_EQ(loose.name, tight.name);
  EXPECT_EQ(loose.version, tight.version);
}

TEST(DescParse, Values) {
  // Lines before any header and sections with unknown headers are dropped. Only a whole line of
  // the form %NAME% counts as a header, so "%notheader" is a value.
  pkg p = parsed(
      "stray before any header\n"
      "%DESC%\nfirst line\nsecond line\n\n"
      "%SIZE%\n100\n%ISIZE%\n200\n"
      "%DEPENDS%\n%notheader\nbash>=5\n"
      "%CSIZE%\n123abc\n"
      "%BUILDDATE%\n  -42\n"
      "%REASON%\n1\n"
      "%FILES%\nusr/bin/x\n"
      "%UNKNOWN%\nvalue\n"
      "%%\nnothing\n%\nnothing\n"
      "%URL%\n https://x \n");
  // For a single-valued field, each later line replaces the earlier one, so the last line wins.
  EXPECT_EQ(p.desc, "second line");
  EXPECT_EQ(p.isize, 200u);
  EXPECT_EQ(p.depends, (sv{"%notheader", "bash>=5"}));
  // Numbers are read from their leading digits: "123abc" gives 123, and leading spaces and a minus
  // sign are allowed for the signed build date.
  EXPECT_EQ(p.csize, 123u);
  EXPECT_EQ(p.builddate, -42);
  EXPECT_EQ(p.reason, 1);
  // desc_parse leaves files alone; files are read from the separate files entry.
  EXPECT_TRUE(p.files.empty());
  EXPECT_EQ(p.url, " https://x ");
  EXPECT_EQ(p.name, "");

  // SIZE and ISIZE both set isize, and whichever comes later wins.
  pkg later_size = parsed("%ISIZE%\n200\n%SIZE%\n100\n");
  EXPECT_EQ(later_size.isize, 100u);
}

// Unsigned parsing follows strtoull. Text gives 0, "+7" gives 7, and "-1" wraps to UINT64_MAX, the
// same as the largest value written out.
TEST(DescParse, Numbers) {
  struct {
    const char* text;
    uint64_t csize;
  } cases[] = {{"%CSIZE%\nnone\n", 0}, {"%CSIZE%\n-1\n", UINT64_MAX}, {"%CSIZE%\n+7\n", 7},
               {"%CSIZE%\n18446744073709551615\n", UINT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text).csize, c.csize) << c.text;
}

// Parsing into a filled record appends to lists and replaces single values. Fields the text does
// not name are left as they were.
TEST(DescParse, MergesIntoARecord) {
  pkg p;
  p.name = "keep";
  p.depends = {"a", "b"};
  p.arch = "x86_64";
  desc_parse(p, "%DEPENDS%\nc\n%ARCH%\nany\n");
  EXPECT_EQ(p.name, "keep");
  EXPECT_EQ(p.depends, (sv{"a", "b", "c"}));
  EXPECT_EQ(p.arch, "any");

  pkg untouched;
  // A value before any header and an unknown section change nothing, so the defaults stay.
  desc_parse(untouched, "value\n%OTHER%\nx\n");
  EXPECT_TRUE(untouched.name.empty());
  EXPECT_EQ(untouched.repo_index, -1);
}

TEST(DescSection, Format) {
  std::string out;
  desc_section(out, "NAME", "foo");
  EXPECT_EQ(out, "%NAME%\nfoo\n\n");
}

}  // namespace
