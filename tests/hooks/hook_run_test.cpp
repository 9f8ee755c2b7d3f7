#include <gtest/gtest.h>

#include <unistd.h>

#include "config/conf.h"
#include "core/files.h"
#include "hooks/hooks.h"
#include "lib/tempdir.h"

namespace {

class HookRun : public testing::Test {
 protected:
  temp_dir tmp;
  // foo is named "linux-lts" so that a package trigger on "linux*" matches it.
  pkg foo, bar, gone;
  txn t;

  void SetUp() override {
    conf_reset();
    CF.root = "/";
    foo.name = "linux-lts";
    foo.files = {"usr/", "usr/bin/", "usr/bin/foo"};
    bar.name = "bar";
    bar.files = {"usr/", "usr/share/bar"};
    gone.name = "gone";
    gone.files = {"etc/gone.conf"};
    HOOKS.emplace();
  }
  void TearDown() override { hooks_free(); }

  // A hook that copies its standard input to tmp/<out>.
  void add(const std::string& name, int when, hook_trigger tr, const std::string& exec_tail = "",
           int abort = 0) {
    // exec_tail is appended to the command to force an exit status, and abort sets abortonfail.
    hook h;
    h.name = name;
    h.when = when;
    h.abortonfail = abort;
    h.triggers.push_back(std::move(tr));
    h.exec = "cat >> " + (tmp / name) + ".out" + exec_tail;
    HOOKS->push_back(std::move(h));
  }
  std::string out(const std::string& name) { return aread(tmp / name + ".out").value_or("<none>"); }
};

hook_trigger trig(int type, int ops, sv targets) {
  hook_trigger t;
  t.type = type;
  t.operation = ops;
  t.targets = std::move(targets);
  return t;
}

// "usr/" belongs to both packages but appears once. A single copy of the list in the output shows
// the hook ran only once, even though two triggers matched.
TEST_F(HookRun, PathTriggerGetsWholeDedupedListOnce) {
  t.to_install = {&foo, &bar};
  // Two matching triggers: the hook still runs once.
  add("a.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"usr/bin/*"}));
  (*HOOKS)[0].triggers.push_back(trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"usr/*"}));
  EXPECT_EQ(hooks_run(HOOK_PRE, t, "/"), 0);
  EXPECT_EQ(out("a.hook"), "usr/\nusr/bin/\nusr/bin/foo\nusr/share/bar\n");
  // The list file named with the process id is gone after the run.
  EXPECT_EQ(access(("/tmp/vorka-hook-" + std::to_string(getpid()) + ".list").c_str(), F_OK), -1);
}

// Only t.to_remove is set, so only the remove-operation trigger fires, and only in the pre phase.
// A trigger with type 0 never fires, even with "*".
TEST_F(HookRun, OperationMaskPhaseAndType) {
  t.to_remove = {&gone};
  add("install-only.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"etc/*"}));
  add("remove.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_REMOVE, {"etc/*"}));
  add("post.hook", HOOK_POST, trig(HOOK_TYPE_PATH, HOOK_OP_REMOVE, {"etc/*"}));
  add("untyped.hook", HOOK_PRE, trig(0, HOOK_OP_REMOVE, {"*"}));
  EXPECT_EQ(hooks_run(HOOK_PRE, t, "/"), 0);
  EXPECT_EQ(out("install-only.hook"), "<none>");
  EXPECT_EQ(out("remove.hook"), "etc/gone.conf\n");
  EXPECT_EQ(out("post.hook"), "<none>");
  EXPECT_EQ(out("untyped.hook"), "<none>");
}

// The upgrade operation also fires for a package that is only being installed, and the package
// name is matched against "linux*".
TEST_F(HookRun, UpgradeOperationFiresForFreshInstallAndPackageTrigger) {
  t.to_install = {&foo};
  add("pkg.hook", HOOK_POST, trig(HOOK_TYPE_PACKAGE, HOOK_OP_UPGRADE, {"linux*"}));
  EXPECT_EQ(hooks_run(HOOK_POST, t, "/"), 0);
  // Package triggers still receive the path list.
  EXPECT_EQ(out("pkg.hook"), "usr/\nusr/bin/\nusr/bin/foo\n");
}

// A failing hook without abortonfail (exit 3) is not reported. With abortonfail (exit 4),
// hooks_run prints an error and returns -1, but c.hook still runs afterwards.
TEST_F(HookRun, FailuresAndAbortOnFail) {
  t.to_install = {&bar};
  add("a.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"*"}), "; exit 3");
  add("b.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"*"}), "; exit 4", 1);
  add("c.hook", HOOK_PRE, trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"*"}));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int rc = hooks_run(HOOK_PRE, t, "/");
  std::string err = testing::internal::GetCapturedStderr();
  std::string so = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(err, "error: hook b.hook failed\n");
  EXPECT_EQ(so, "");
  EXPECT_NE(out("c.hook"), "<none>");  // later hooks still run
}

// With another root, the list is written under root/tmp and its paths get a leading "/". The
// symlink planted at that name must be replaced, so the victim keeps "keep" and the list is
// removed afterwards.
TEST_F(HookRun, OtherRootListHasLeadingSlashAndPlantedLinkIsNotFollowed) {
  std::string root = tmp / "root";
  mkdirp(root + "/tmp", 0755);
  // Something planted at the predictable list name must be replaced, not
  // written through.
  std::string victim = tmp / "victim";
  awrite(victim, "keep");
  std::string list = root + "/tmp/vorka-hook-" + std::to_string(getpid()) + ".list";
  ASSERT_EQ(symlink(victim.c_str(), list.c_str()), 0);
  t.to_install = {&bar};
  hook h;
  h.name = "a.hook";
  h.when = HOOK_PRE;
  h.triggers.push_back(trig(HOOK_TYPE_PATH, HOOK_OP_INSTALL, {"*"}));
  // Run as root, the hook runs inside root, where "/" is root and only a static shell placed there
  // can work. Otherwise it runs with root as its working directory, which is why the expected pwd
  // output differs.
  if (geteuid() == 0) {
    if (access("/bin/busybox", X_OK) != 0) GTEST_SKIP() << "needs /bin/busybox (busybox-static)";
    mkdirp(root + "/bin", 0755);
    cp_file("/bin/busybox", root + "/bin/busybox");
    chmod((root + "/bin/busybox").c_str(), 0755);
    for (const char* app : {"sh", "cat", "pwd"}) symlink("busybox", (root + "/bin/" + app).c_str());
    h.exec = "cat > /seen; pwd >> /seen";
  } else {
    h.exec = "cat > seen; pwd >> seen";
  }
  HOOKS->push_back(std::move(h));
  EXPECT_EQ(hooks_run(HOOK_PRE, t, root), 0);
  std::string where = geteuid() == 0 ? "/" : root;
  EXPECT_EQ(aread(root + "/seen").value_or(""), "/usr/\n/usr/share/bar\n" + where + "\n");
  EXPECT_EQ(aread(victim).value_or(""), "keep");
  EXPECT_FALSE(exists(list));
}

// When HOOKS is unset, hooks_run does nothing and succeeds.
TEST_F(HookRun, NoHooksIsSuccess) {
  hooks_free();
  t.to_install = {&foo};
  EXPECT_EQ(hooks_run(HOOK_PRE, t, "/"), 0);
}

}  // namespace
