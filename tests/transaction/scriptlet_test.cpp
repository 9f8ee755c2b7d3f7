/*
 * Tests run_scriptlet. A fixture gives the package a temporary database directory, runs one named
 * function of its install script with version arguments, and returns what was printed. The checks
 * cover the warnings for a failing exit status, the arguments the function receives, the wrapper
 * file written under the database's tmp directory, and the case of an empty script. They also
 * cover running under another root: as superuser, the test installs a busybox shell inside that
 * root first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "config/conf.h"
#include "core/files.h"
#include "lib/tempdir.h"
#include "transaction/scriptlet.h"

namespace {

class Scriptlet : public testing::Test {
 protected:
  temp_dir tmp;
  pkg p;
  // conf_reset runs before the fields are set, so each test starts from defaults. A root of "/"
  // runs the scriptlet in place.
  void SetUp() override {
    conf_reset();
    CF.root = "/";
    CF.dbpath = tmp / "db";
    p.name = "foo";
  }
  // Failure warnings go to stdout, so the returned text is empty on success. old is the previous
  // version and is passed only for upgrades.
  std::string run(const std::string& fn, const std::string& v, const std::string& old = "") {
    testing::internal::CaptureStdout();
    run_scriptlet(p, fn, v, old);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Scriptlet, DirectModeArgumentsAndUndefinedFunction) {
  std::string log = tmp / "log";
  p.install = "post_install() { echo \"post $1 [$2]\" >> " + log +
              "; }\npre_upgrade() { echo \"pre_up $1 $2\" >> " + log +
              "; }\nexit_three() { :; }\npre_remove() { exit 3; }\n";
  // pre_install is not defined: the shell fails and the failure is warned about.
  std::string o = run("pre_install", "1.0-1");
  // 127 is the shell's status for a command it cannot find.
  EXPECT_EQ(o, "warning: foo scriptlet pre_install failed (127)\n");
  // Given only one version, $2 is empty, so the log line reads "post 1.0-1 []".
  EXPECT_EQ(run("post_install", "1.0-1"), "");
  EXPECT_EQ(run("pre_upgrade", "2.0-1", "1.0-1"), "");
  EXPECT_EQ(run("pre_remove", "2.0-1"), "warning: foo scriptlet pre_remove failed (3)\n");
  // Only post_install and pre_upgrade append to the log; pre_remove exits with 3 before writing
  // anything.
  EXPECT_EQ(aread(log).value_or(""), "post 1.0-1 []\npre_up 2.0-1 1.0-1\n");
  // The wrapper sources the scriptlet by its path under the database.
  std::string wrapper = aread(CF.dbpath + "/tmp/foo-post_install").value_or("");
  EXPECT_EQ(wrapper.substr(0, wrapper.find('\n') + 1), ". " + CF.dbpath + "/tmp/foo.sh\n");
  // The length of the wrapper's body after its first line is pinned, so any change to that body
  // shows up here.
  EXPECT_EQ(wrapper.size() - wrapper.find('\n') - 1, 232u);
}

TEST_F(Scriptlet, EmptyScriptletWritesAndRunsNothing) {
  EXPECT_EQ(run("pre_install", "1"), "");
  // With an empty install script, not even the tmp directory under the database is created.
  EXPECT_FALSE(exists(CF.dbpath + "/tmp"));
}

TEST_F(Scriptlet, OtherRoot) {
  std::string root = tmp / "root";
  mkdirp(root, 0755);
  CF.root = root;
  p.install = "post_install() { pwd > /tmp/../where; echo \"$1\" >> /tmp/../where; }\n";
  char before[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));
  // As superuser the scriptlet runs with the other root as its "/", so pwd prints "/" and
  // "/tmp/../where" lands at root/where. That needs a shell inside the root.
  if (geteuid() == 0) {
    if (access("/bin/busybox", X_OK) != 0) GTEST_SKIP() << "needs /bin/busybox (busybox-static)";
    mkdirp(root + "/bin", 0755);
    cp_file("/bin/busybox", root + "/bin/busybox");
    chmod((root + "/bin/busybox").c_str(), 0755);
    for (const char* app : {"sh", "pwd", "echo"}) symlink("busybox", (root + "/bin/" + app).c_str());
    // A link planted at the copy's predictable name is replaced, not followed.
    mkdirp(root + "/tmp", 0755);
    std::string victim = tmp / "victim";
    awrite(victim, "keep");
    // The planted link points at victim. The expectation that victim still reads "keep" shows the
    // copy replaced the link.
    symlink(victim.c_str(), (root + "/tmp/foo-vorka.sh").c_str());
    EXPECT_EQ(run("post_install", "2.0"), "");
    EXPECT_EQ(aread(root + "/where").value_or(""), "/\n2.0\n");
    EXPECT_EQ(aread(victim).value_or(""), "keep");
    // The wrapper sources the copy by its path as seen from inside the root.
    EXPECT_EQ(aread(CF.dbpath + "/tmp/foo-post_install").value_or("").substr(0, 22),
              ". /tmp/foo-vorka.sh\nca");
  } else {
    // Without privileges the script runs in the root as its working directory, so the relative
    // "where" lands in root.
    p.install = "post_install() { pwd > where; }\n";
    EXPECT_EQ(run("post_install", "2.0"), "");
    EXPECT_EQ(aread(root + "/where").value_or(""), root + "\n");
  }
  // Both branches leave the wrapper under root/tmp.
  EXPECT_TRUE(exists(root + "/tmp/foo-post_install"));
  char after[4096];
  ASSERT_TRUE(getcwd(after, sizeof after));
  // The caller's working directory is back to what it was before the run.
  EXPECT_STREQ(before, after);
}

}  // namespace
