/*
 * Tests reading one hook file (hook_parse) and loading hook directories into the global HOOKS list
 * (hooks_load). Validity cases run through a parameterised suite. HookLoad builds two directories
 * inside a temporary directory and frees HOOKS after each test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "config/conf.h"
#include "core/files.h"
#include "hooks/hooks.h"
#include "lib/tempdir.h"

namespace {

// The smallest hook the tests treat as complete: one trigger, a When and an Exec. It is also used
// as file content for loading.
const char* kValid =
    "[Trigger]\nType = Path\nOperation = Install\nTarget = usr/bin/*\n"
    "[Action]\nWhen = PostTransaction\nExec = /bin/true\n";

// The name comes from the argument, not the text, and AbortOnFail defaults to 0.
TEST(HookParse, ValidHookFields) {
  auto h = hook_parse(kValid, "a.hook");
  ASSERT_TRUE(h);
  ASSERT_EQ(h->triggers.size(), 1u);
  EXPECT_EQ(h->triggers[0].type, HOOK_TYPE_PATH);
  EXPECT_EQ(h->triggers[0].operation, HOOK_OP_INSTALL);
  EXPECT_EQ(h->triggers[0].targets, sv{"usr/bin/*"});
  EXPECT_EQ(h->when, HOOK_POST);
  EXPECT_EQ(h->exec, "/bin/true");
  EXPECT_EQ(h->name, "a.hook");
  EXPECT_EQ(h->abortonfail, 0);
}

struct validity_case {
  const char* text;
  bool valid;
};

class HookValidity : public testing::TestWithParam<validity_case> {};

// hook_parse returns an optional, so has_value() tells whether the text was accepted.
TEST_P(HookValidity, Decides) {
  EXPECT_EQ(hook_parse(GetParam().text, "x.hook").has_value(), GetParam().valid) << GetParam().text;
}

// Taken together: When must be present and known, Exec counts only inside [Action], a [Trigger]
// section is needed, and empty text is rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookValidity,
    testing::Values(
        validity_case{"[Trigger]\nTarget = x\n[Action]\nExec = /bin/true\n", false},  // no When
        validity_case{"[Trigger]\nTarget = x\n[Action]\nWhen = Sometimes\nExec = x\n", false},
        validity_case{"[Trigger]\nTarget = x\n[Action]\nWhen = PreTransaction\n", false},  // no Exec
        validity_case{"[Trigger]\nExec = /bin/true\n[Action]\nWhen = PreTransaction\n", false},
        validity_case{"[Action]\nWhen = PreTransaction\nExec = x\n", false},  // no trigger
        validity_case{"", false}, validity_case{"\n\n\n", false},
        // A trigger without type or targets does not make the hook invalid.
        validity_case{"[Trigger]\n[Action]\nWhen = PreTransaction\nExec = x\n", true},
        // An unknown When after a valid one keeps the valid one.
        validity_case{"[Trigger]\n[Action]\nWhen = PreTransaction\nWhen = Later\nExec = x\n", true}));

// AbortOnFail takes effect only as a bare key inside [Action]. With a value, or inside [Trigger],
// it is ignored. All three texts parse, so dereferencing the results is valid.
TEST(HookParse, AbortOnFailOnlyAloneInAction) {
  std::string base = "[Trigger]\nTarget = x\n[Action]\nWhen = PreTransaction\nExec = x\n";
  EXPECT_EQ(hook_parse(base + "AbortOnFail\n", "h.hook")->abortonfail, 1);
  EXPECT_EQ(hook_parse(base + "AbortOnFail = yes\n", "h.hook")->abortonfail, 0);
  std::string in_trigger =
      "[Trigger]\nAbortOnFail\nTarget = x\n[Action]\nWhen = PreTransaction\nExec = x\n";
  EXPECT_EQ(hook_parse(in_trigger, "h.hook")->abortonfail, 0);
}

// Lines beginning with '#' or ';' after leading spaces are comments, but a '#' inside a value is
// kept. Repeated Operation keys are OR-ed into a mask, and "File" maps to the path type. A second
// [Trigger] starts a new trigger, where Exec is ignored, and a later Exec replaces an earlier one.
TEST(HookParse, OperationsTypesCommentsAndSections) {
  auto h = hook_parse(
      "  # comment\n ; another\n[Trigger]\nOperation = Install\nOperation = Remove\n"
      "Operation = install\nType = File\nTarget = a # b\n"
      "[Action]\nWhen = PreTransaction\nExec = first\n[Bogus]\nExec = still-action\n"
      "[Trigger]\nType = Package\nTarget = linux*\nExec = ignored\n",
      "h.hook");
  ASSERT_TRUE(h);
  ASSERT_EQ(h->triggers.size(), 2u);
  EXPECT_EQ(h->triggers[0].operation, HOOK_OP_INSTALL | HOOK_OP_REMOVE);
  EXPECT_EQ(h->triggers[0].type, HOOK_TYPE_PATH);
  EXPECT_EQ(h->triggers[0].targets, sv{"a # b"});
  EXPECT_EQ(h->triggers[1].type, HOOK_TYPE_PACKAGE);
  // An unknown section keeps the action section current.
  EXPECT_EQ(h->exec, "still-action");
}

class HookLoad : public testing::Test {
 protected:
  temp_dir tmp;
  // These are initialised after tmp because members are declared after it, so tmp already exists.
  std::string d1 = tmp / "d1", d2 = tmp / "d2";
  void SetUp() override {
    mkdirp(d1, 0755);
    mkdirp(d2, 0755);
  }
  void TearDown() override { hooks_free(); }
};

// Hooks are ordered by file name across all directories. For a name in several directories the
// earliest valid file wins, and an invalid one is warned about and skipped. ".hook" and names not
// ending in ".hook" are ignored, and a missing directory produces no message.
TEST_F(HookLoad, OrderOverrideAndNames) {
  awrite(d1 + "/b.hook", kValid);
  awrite(d2 + "/a.hook", kValid);
  awrite(d1 + "/z.hook", "");  // invalid: does not mask the later one
  awrite(d2 + "/z.hook", kValid);
  awrite(d1 + "/y.hook", kValid);
  awrite(d2 + "/y.hook", "garbage");  // hidden by d1's valid y.hook, never read
  awrite(d1 + "/.hook", kValid);
  awrite(d1 + "/x.hook.bak", kValid);
  testing::internal::CaptureStderr();
  hooks_load({d1, tmp / "missing", d2});
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(HOOKS);
  std::vector<std::string> names;
  for (const hook& h : *HOOKS) names.push_back(h.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.hook", "b.hook", "y.hook", "z.hook"}));
  EXPECT_EQ(err, "warning: invalid hook " + d1 + "/z.hook\n");
}

}  // namespace
