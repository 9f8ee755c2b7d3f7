/*
 * Tests remove_pkg_files against an installed package record whose one backup file has an mtree
 * digest of "orig", with matching files laid out under the test root. The table test varies the
 * backup file's content and CF.nosave, then checks what was deleted, what was saved as .vorkasave
 * and which directories were pruned. The other tests pass an owner_index filled from another
 * package, or a recorded path that runs through a link out of the root, and check what is still on
 * disk. Each case builds a fresh trans_env, so CF and the root start over.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pkg_maker.h"
#include "transaction/extract.h"
#include "transaction/remove_files.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The hex digest is the first 64 characters of sha256sum's output; the trailing "  -" is not read.
// The text is used as printf's format inside single quotes, so it should hold no quote or percent
// sign.
std::string digest_of(const std::string& text) {
  FILE* f = popen(("printf %s '" + text + "' | sha256sum").c_str(), "r");
  char buf[65] = {0};
  size_t n = fread(buf, 1, 64, f);
  pclose(f);
  return std::string(buf, n);
}

// An installed package with one backup file as it was installed.
pkg installed_cfg(trans_env& env) {
  pkg p = named("cfg", "1");
  // The directory entries end in "/" so that removal has directories to prune. The mtree digest of
  // "orig" is what the backup file on disk is compared against.
  p.files = {"etc/", "etc/cfg/", "etc/cfg/a.conf", "usr/", "usr/lib/", "usr/lib/libcfg.so"};
  p.backup = {"etc/cfg/a.conf"};
  p.mtree = "#mtree\n./etc/cfg/a.conf type=file sha256digest=" + digest_of("orig") + "\n";
  sh("mkdir -p '" + env.at("etc/cfg") + "' '" + env.at("usr/lib") + "'");
  std::ofstream(env.at("etc/cfg/a.conf")) << "orig";
  std::ofstream(env.at("usr/lib/libcfg.so")) << "elf";
  return p;
}

TEST(RemoveFiles, BackupFilesAndDirectories) {
  struct row {
    const char* what;
    const char* content;
    int nosave;
    bool saved;
  };
  // "orig" matches the recorded digest, so the file counts as unchanged. "edited" does not, so it
  // is saved unless nosave is set.
  const row rows[] = {
      {"unchanged backup file is deleted", "orig", 0, false},
      {"edited backup file is saved", "edited", 0, true},
      {"NoSave deletes an edited one", "edited", 1, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trans_env env;
    pkg p = installed_cfg(env);
    std::ofstream(env.at("etc/cfg/a.conf")) << r.content;
    // An older save is planted first. When a save is expected it must end up holding "edited";
    // otherwise it is removed, so that "<missing>" below proves no save was made.
    std::ofstream(env.at("etc/cfg/a.conf.vorkasave")) << "older save";
    if (!r.saved) sh("rm '" + env.at("etc/cfg/a.conf.vorkasave") + "'");
    CF.nosave = r.nosave;
    // Reset here so that the check below shows this removal set it.
    LD_NEEDED = 0;
    CaptureStdout();
    // An empty index means no other package claims any of these paths.
    remove_pkg_files(p, owner_index{});
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, r.saved ? "warning: etc/cfg/a.conf saved as etc/cfg/a.conf.vorkasave\n" : "");
    EXPECT_EQ(slurp(env.at("etc/cfg/a.conf")), "<missing>");
    EXPECT_EQ(slurp(env.at("etc/cfg/a.conf.vorkasave")), r.saved ? "edited" : "<missing>");
    EXPECT_EQ(slurp(env.at("usr/lib/libcfg.so")), "<missing>");
    EXPECT_EQ(LD_NEEDED, 1);
    // Emptied directories go deepest first; one holding a save stays.
    struct stat st;
    // etc/cfg survives only when the .vorkasave file keeps it non-empty. usr goes because usr/lib
    // is emptied and removed before it.
    EXPECT_EQ(stat(env.at("etc/cfg").c_str(), &st) == 0, r.saved);
    EXPECT_EQ(stat(env.at("usr").c_str(), &st) == 0, false);
  }
  // Cleared so that later tests do not inherit the flag.
  LD_NEEDED = 0;
}

// Paths that another installed package records stay on disk.
TEST(RemoveFiles, SharedPathsStay) {
  trans_env env;
  pkg p = installed_cfg(env);
  pkg other;
  other.name = "other";
  other.files = {"usr/", "usr/lib/", "usr/lib/libcfg.so"};
  owner_index ix;
  // Registers other's paths, so usr/lib/libcfg.so counts as shared. The backup file, recorded only
  // by cfg, is still deleted.
  owners_add(ix, other);
  remove_pkg_files(p, ix);
  EXPECT_EQ(slurp(env.at("usr/lib/libcfg.so")), "elf");
  EXPECT_EQ(slurp(env.at("etc/cfg/a.conf")), "<missing>");
}

// A recorded path under a link that leads outside the root is resolved
// inside the root: the host's file of that name is not deleted.
TEST(RemoveFiles, StaysInsideTheRoot) {
  trans_env env;
  std::ofstream(env.host + "/victim") << "host";
  // root/slash links to /, so "slash" followed by the host's absolute path would reach the host's
  // victim file if the link were resolved outside the root.
  sh("ln -s / '" + env.at("slash") + "'");
  pkg p = named("evil", "1");
  p.files = {"slash" + env.host + "/victim", "slash" + env.host + "/"};
  remove_pkg_files(p, owner_index{});
  EXPECT_EQ(slurp(env.host + "/victim"), "host");
}

}  // namespace
