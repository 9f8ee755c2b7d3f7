/*
 * Checks the string-list helpers: membership, order-keeping de-duplication, whitespace trimming
 * and word splitting.
 */
#include <gtest/gtest.h>

#include "core/strlist.h"

namespace {

TEST(SvHas, ExactCaseSensitiveMatch) {
  EXPECT_EQ(sv_has({}, "a"), 0);
  EXPECT_EQ(sv_has({"abc", "def"}, "def"), 1);
  EXPECT_EQ(sv_has({"abc"}, "ABC"), 0);
  // A prefix does not count as a match.
  EXPECT_EQ(sv_has({"abc"}, "ab"), 0);
}

TEST(SvDedupe, KeepsFirstOccurrencesInOrder) {
  sv list = {"a", "b", "a", "c", "b"};
  sv_dedupe(list);
  EXPECT_EQ(list, (sv{"a", "b", "c"}));
  sv empty;
  sv_dedupe(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(StripSpace, Table) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  two words \n", "two words"}, {"\t \n\r\v\f", ""}, {"plain", "plain"}, {"", ""},
  };
  // strip_space removes all C whitespace, including \r, \v and \f, from both ends.
  for (const auto& c : cases) {
    std::string s = c.in;
    strip_space(s);
    EXPECT_EQ(s, c.out) << '"' << c.in << '"';
  }
}

TEST(SplitWords, BlanksAndTabsOnly) {
  EXPECT_EQ(split_words("a  b\tc"), (sv{"a", "b", "c"}));
  EXPECT_EQ(split_words(" \t lead trail \t"), (sv{"lead", "trail"}));
  // split_words splits only on blanks and tabs, so a newline stays inside the word.
  EXPECT_EQ(split_words("a\nb"), (sv{"a\nb"}));
  EXPECT_TRUE(split_words("").empty());
  EXPECT_TRUE(split_words(" \t ").empty());
}

}  // namespace
