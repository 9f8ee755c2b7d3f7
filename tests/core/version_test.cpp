/*
 * Table-driven tests of version ordering (vercmp), splitting dependency expressions (parse_dep)
 * and checking candidates against them (dep_match). Each ordering case is checked in both
 * directions, so the table also asserts antisymmetry.
 */
#include <gtest/gtest.h>

#include "core/version.h"

namespace {

// Fields are laid out so that a case reads as "a want b"; the reverse comparison must give -want.
struct order_case {
  const char* a;
  int want;  // vercmp(a, b)
  const char* b;
};

// Rules the table encodes: a missing release on one side is ignored. A missing or empty epoch
// means 0, and the epoch outranks the rest ("1:1.0" > "2.0"). Leading zeros are ignored. Letters
// right after a number make a version older, but a separate alphabetic segment ("1.0.a") makes it
// newer. Extra separators count ("1..0" > "1.0"), and "_", "~" and a non-ASCII byte behave as
// separators. Letters compare by byte, so "A" < "a".
const order_case order_cases[] = {
    {"1.0", 0, "1.0-1"},       {"1.0-1", -1, "1.0-2"},    {"1.0-1", 0, "1.0-01"},
    {"1:1.0", 1, "2.0"},       {"0:1.0", 0, "1.0"},       {":1.0", 0, "1.0"},
    {"01:1", 0, "1:1"},        {"2:0", -1, "10:0"},       {"1.0a", -1, "1.0"},
    {"1.0rc1", -1, "1.0"},     {"1.0a1", -1, "1.0"},      {"1.0.a", 1, "1.0"},
    {"1.0.1", 1, "1.0"},       {"1.0+1", 1, "1.0"},       {"1.0~rc1", 1, "1.0"},
    {"1.01", 0, "1.1"},        {"1.001", 0, "1.1"},       {"000", 0, "0"},
    {"1.10", 1, "1.9"},        {"10", 1, "9"},            {"2", 1, "1.9"},
    {"1_0", 0, "1.0"},         {"1..0", 1, "1.0"},        {"1.", 1, "1"},
    {"1.", 0, "1.."},          {"a", -1, "1"},            {"1.0a", -1, "1.0b"},
    {"1.0alpha", -1, "1.0beta"}, {"ab", -1, "abc"},       {"1-2-3", -1, "1-2-4"},
    {"1.0-1.1", 1, "1.0-1"},   {"", -1, "1"},             {"", 1, "a"},
    {"A", -1, "a"},            {"", 0, ""},               {"1.0", 0, "1.0"},
    {"1\xe9" "0", 0, "1.0"},   {"12345678901234567890", 1, "9999999999999999999"},
};

TEST(Vercmp, Table) {
  for (const order_case& c : order_cases) {
    EXPECT_EQ(vercmp(c.a, c.b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(vercmp(c.b, c.a), -c.want) << c.b << " vs " << c.a << " (antisymmetry)";
  }
}

// The result is clamped to -1, 0 or 1 rather than being a raw difference such as 'z' - 'a' = 25 or
// 100 - 1.
TEST(Vercmp, ResultIsExactlyMinusOneZeroOrOne) {
  EXPECT_EQ(vercmp("1.0z", "1.0a"), 1);
  EXPECT_EQ(vercmp("1.0a", "1.0z"), -1);
  EXPECT_EQ(vercmp("100", "1"), 1);
}

// The name ends at the first '<', '>' or '=' and is not trimmed ("foo " keeps its space). Only one
// '=' is taken, so "foo==1" has version "=1". A name or version may be empty.
TEST(ParseDep, SplitsNameOperatorVersion) {
  struct {
    const char* expr;
    const char* name;
    int op;
    const char* version;
  } cases[] = {
      {"foo", "foo", DEP_ANY, ""},      {"foo>=1.0", "foo", DEP_GE, "1.0"},
      {"foo<=1", "foo", DEP_LE, "1"},   {"foo>1", "foo", DEP_GT, "1"},
      {"foo<1", "foo", DEP_LT, "1"},    {"foo=1-2", "foo", DEP_EQ, "1-2"},
      {"foo==1", "foo", DEP_EQ, "=1"},  {">=1", "", DEP_GE, "1"},
      {"foo >=1", "foo ", DEP_GE, "1"}, {"foo>=", "foo", DEP_GE, ""},
      {"", "", DEP_ANY, ""},
  };
  for (const auto& c : cases) {
    dep d = parse_dep(c.expr);
    EXPECT_EQ(d.name, c.name) << c.expr;
    EXPECT_EQ(d.op, c.op) << c.expr;
    EXPECT_EQ(d.version, c.version) << c.expr;
  }
}

// Names match exactly and case-sensitively. If the required version has no release, the
// candidate's release is ignored, so "foo=1.0" accepts "1.0-7". A candidate without a version
// satisfies only a bare name, and an empty name never matches. An empty required version sorts
// above letters and below digits, so "foo>=" accepts "1" but not "a".
TEST(DepMatch, Table) {
  struct {
    const char* expr;
    const char* name;
    const char* version;  // nullptr: absent
    int want;
  } cases[] = {
      {"foo", "foo", "1.0", 1},       {"foo", "foo", nullptr, 1},
      {"foo", "Foo", "1.0", 0},       {"foo", "foo-bin", "1.0", 0},
      {"foo>=1.0", "foo", "1.0-1", 1}, {"foo>=1.0", "foo", "1.1", 1},
      {"foo>=1.0", "foo", "0.9", 0},  {"foo>1.0", "foo", "1.0-5", 0},
      {"foo=1.0", "foo", "1.0-1", 1}, {"foo=1.0", "foo", "1.0-7", 1},
      {"foo=1.0-2", "foo", "1.0", 1}, {"foo=1.0-2", "foo", "1.0-2", 1},
      {"foo=1.0-2", "foo", "1.0-3", 0}, {"foo<2", "foo", "1.9", 1},
      {"foo<2", "foo", "2.0", 0},     {"foo <2", "foo", "1", 0},
      {">=1", "foo", "1", 0},         {"=1", "", "1", 0},
      {"foo>=", "foo", "1", 1},       {"foo>=", "foo", "a", 0},
      {"foo>=1", "foo", nullptr, 0},  {"foo<=1", "foo", "1", 1},
      {"foo<=1", "foo", "1.1", 0},
  };
  for (const auto& c : cases) {
    // An absent version is passed as "" with has = false, which keeps it distinct from a present
    // but empty version.
    bool has = c.version != nullptr;
    EXPECT_EQ(dep_match(c.expr, c.name, has ? c.version : "", has), c.want)
        << c.expr << " against " << c.name << " " << (has ? c.version : "(absent)");
  }
}

}  // namespace
