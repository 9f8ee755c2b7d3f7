/*
 * Tests extract_pkg, which writes a package archive's members under the trans_env root and records
 * the handled paths in p.files. extract_file_pkg builds the archive from member descriptions,
 * points p.file_path at it and extracts. The tests cover backup handling by mtree digest, the
 * NoUpgrade and NoExtract patterns, rejection of unsafe paths, links that must stay inside the
 * root, hard links whose target comes later, modes, owners and attributes, the LD_NEEDED flag, and
 * damage found in cut archives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "pkg_maker.h"
#include "transaction/extract.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

int extract_file_pkg(trans_env& env, pkg& p, const std::vector<member>& members,
                     const std::string& extra = "") {
  // The file name comes from name and version. The function returns extract_pkg's code.
  p.file_path = env.pkgpath(p.name + "-" + p.version + ".pkg.tar.zst");
  make_pkg(p.file_path, p.name, p.version, members, extra);
  return extract_pkg(p);
}

// Every row of the decision table for a protected (backup) path.
TEST(Extract, DecisionTable) {
  struct row {
    const char* what;
    // backup lists the path in p.backup. on_disk writes a file there first. upgrade sets old_pkg.
    // unchanged makes the disk content match the digest recorded for the old version. vorkanew
    // says whether the new content goes to .vorkanew instead.
    bool backup, on_disk, upgrade, unchanged;
    const char* at_path;  // content at the path afterwards
    bool vorkanew;
  };
  const row rows[] = {
      {"unprotected replaces", false, true, false, false, "new", false},
      {"protected, absent", true, false, false, false, "new", false},
      {"protected, fresh install over a file", true, true, false, false, "mine", true},
      {"protected, upgrade, unchanged", true, true, true, true, "new", false},
      {"protected, upgrade, edited", true, true, true, false, "mine", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trans_env env;
    pkg old;
    old.name = "cfg";
    old.version = "1";
    // A digest that no content here has: the file counts as edited.
    old.mtree = "#mtree\n./etc/cfg.conf type=file sha256digest=" + std::string(64, '0') + "\n";
    if (r.on_disk) {
      sh("mkdir -p '" + env.at("etc") + "'");
      // Unchanged rows write "old", which the next block digests, and the others write "mine".
      std::ofstream(env.at("etc/cfg.conf")) << (r.unchanged ? "old" : "mine");
    }
    if (r.unchanged) {
      // Record the real digest of "old", upper case: digests compare ignoring case.
      FILE* f = popen(("sha256sum '" + env.at("etc/cfg.conf") + "' | tr a-f A-F").c_str(), "r");
      // The buffer is zeroed and one byte longer than the 64 hex characters read, so it forms a
      // terminated string.
      char buf[65] = {0};
      ASSERT_EQ(fread(buf, 1, 64, f), 64u);
      pclose(f);
      old.mtree = "#mtree\n./etc/cfg.conf type=file sha256digest=" + std::string(buf) + "\n";
    }
    pkg p = named("cfg", "2");
    // Only an upgrade has an old record whose digest can prove the file unchanged. A fresh install
    // over an existing protected file keeps the file and writes .vorkanew.
    if (r.upgrade) p.old_pkg = &old;
    if (r.backup) p.backup = {"etc/cfg.conf"};
    CaptureStdout();
    EXPECT_EQ(extract_file_pkg(env, p, {file("etc/cfg.conf", "new")}), EXTRACT_OK);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(slurp(env.at("etc/cfg.conf")), r.at_path);
    EXPECT_EQ(slurp(env.at("etc/cfg.conf.vorkanew")), r.vorkanew ? "new" : "<missing>");
    EXPECT_EQ(out, r.vorkanew ? "warning: etc/cfg.conf installed as etc/cfg.conf.vorkanew\n" : "");
    // The path is recorded in every row, whether the new content went to it or to .vorkanew.
    EXPECT_EQ(p.files, sv{"etc/cfg.conf"});
  }
}

TEST(Extract, NoUpgradePatternProtectsLikeBackup) {
  trans_env env;
  CF.noupgrade = {"etc/*"};
  sh("mkdir -p '" + env.at("etc") + "' && echo mine > '" + env.at("etc/a.conf") + "'");
  pkg p = named("a", "1");
  CaptureStdout();
  extract_file_pkg(env, p, {file("etc/a.conf", "new")});
  GetCapturedStdout();
  EXPECT_EQ(slurp(env.at("etc/a.conf")), "mine\n");
  EXPECT_EQ(slurp(env.at("etc/a.conf.vorkanew")), "new");
}

TEST(Extract, UnsafeAndHiddenPaths) {
  trans_env env;
  pkg p = named("evil", "1");
  CaptureStderr();
  // Paths with a ".." component are skipped with a warning. "./usr/dotted" is neither written nor
  // recorded. "foo..bar" is kept, because ".." there is only part of a name.
  extract_file_pkg(env, p,
                   {file("usr/share/../../../host-escape", "x"), file("usr/x/..", "x"),
                    file("./usr/dotted", "x"), file("usr/share/foo..bar", "ok")});
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("warning: skipping unsafe path usr/share/../../../host-escape in evil\n"),
            std::string::npos);
  EXPECT_NE(err.find("warning: skipping unsafe path usr/x/.. in evil\n"), std::string::npos);
  EXPECT_EQ(p.files, sv{"usr/share/foo..bar"});
  EXPECT_EQ(slurp(env.at("usr/share/foo..bar")), "ok");
  // env.tmp / "host-escape" is where the climbing path would land outside the root.
  EXPECT_EQ(slurp(env.tmp / "host-escape"), "<missing>");
  EXPECT_EQ(slurp(env.at("usr/dotted")), "<missing>");
}

// Links planted by the package resolve as the root's own: a link to "/"
// (or climbing above the root) leads back into the root, never to the host.
TEST(Extract, LinksCannotLeadOutOfTheRoot) {
  trans_env env;
  std::ofstream(env.host + "/victim") << "host data";
  // Dropping the leading "/" lets "slash/" + host_rel name the host directory through the link to
  // "/".
  std::string host_rel = env.host.substr(1);
  pkg p = named("evil", "1");
  CaptureStderr();
  // Three links try to escape: one to "/", one climbing with "..", and one to the absolute host
  // directory. A hard link also names the host file by its absolute path.
  extract_file_pkg(env, p,
                   {symlink_to("slash", "/"), file("slash/" + host_rel + "/victim", "owned"),
                    file("slash/" + host_rel + "/planted", "owned"),
                    symlink_to("up", "../../../../../../.."),
                    file("up/" + host_rel + "/planted2", "owned"),
                    symlink_to("hostdir", env.host), file("hostdir/planted3", "owned"),
                    hardlink_to("hl", env.host + "/victim")});
  std::string err = GetCapturedStderr();
  EXPECT_EQ(slurp(env.host + "/victim"), "host data");
  struct stat st;
  ASSERT_EQ(stat((env.host + "/victim").c_str(), &st), 0);
  // A link count of 1 means no hard link to the host file was made.
  EXPECT_EQ(st.st_nlink, 1u);
  for (const char* f : {"planted", "planted2", "planted3"})
    EXPECT_EQ(slurp(env.host + "/" + f), "<missing>") << f;
  // What the package wrote stayed under the root.
  EXPECT_EQ(slurp(env.root + env.host + "/planted"), "owned");
  EXPECT_EQ(slurp(env.root + env.host + "/planted3"), "owned");
  // The hard link's target is the root's file of that name, not the host's.
  struct stat in_root;
  ASSERT_EQ(stat((env.root + env.host + "/victim").c_str(), &in_root), 0);
  // The root's victim file, written through "slash/", gets a count of 2 from the hard link hl.
  EXPECT_EQ(in_root.st_nlink, 2u);
  EXPECT_EQ(err, "");
}

TEST(Extract, ReplacingALinkNeverWritesThroughIt) {
  trans_env env;
  std::ofstream(env.host + "/target") << "host";
  // etc/f starts as a link to a host file.
  sh("mkdir -p '" + env.at("etc") + "' && ln -s '" + env.host + "/target' '" + env.at("etc/f") + "'");
  pkg p = named("a", "1");
  extract_file_pkg(env, p, {file("etc/f", "pkg")});
  EXPECT_EQ(slurp(env.host + "/target"), "host");
  struct stat st;
  ASSERT_EQ(lstat(env.at("etc/f").c_str(), &st), 0);
  // lstat finds a regular file, so the link was replaced, not followed.
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Extract, HardLinksDeferredAndMissingTargets) {
  trans_env env;
  pkg p = named("hl", "1");
  CaptureStderr();
  // "early" is a hard link listed before its target, and "orphan" names a target the archive never
  // has.
  extract_file_pkg(env, p,
                   {hardlink_to("usr/bin/early", "usr/bin/real"), file("usr/bin/real", "bin", 0755),
                    hardlink_to("usr/bin/orphan", "usr/bin/nothere")});
  std::string err = GetCapturedStderr();
  struct stat a, b;
  ASSERT_EQ(stat(env.at("usr/bin/early").c_str(), &a), 0);
  ASSERT_EQ(stat(env.at("usr/bin/real").c_str(), &b), 0);
  // The same inode shows that "early" was linked after "real" was written.
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(err, "warning: hardlink usr/bin/orphan -> usr/bin/nothere failed\n");
  // The failed orphan is still recorded along with the other two.
  EXPECT_EQ(p.files, (sv{"usr/bin/early", "usr/bin/real", "usr/bin/orphan"}));
}

TEST(Extract, ModesOwnersTimesAndAttributes) {
  trans_env env;
  pkg p = named("m", "1");
  member zero = file("usr/bin/zero", "z", 0);
  member suid = file("usr/bin/suid", "s", 04755);
  suid.uid = 1234;
  suid.gid = 99;
  member attr = file("usr/share/attr", "a");
  attr.xattr = "user.vorka=yes";
  extract_file_pkg(env, p, {dir("usr/"), zero, suid, attr, symlink_to("usr/lib/libx.so", "libx.so.1")});
  struct stat st;
  ASSERT_EQ(stat(env.at("usr/bin/zero").c_str(), &st), 0);
  // Mode 0 in the archive comes out as 0644, and the modification time is set exactly, with zero
  // nanoseconds.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
  ASSERT_EQ(stat(env.at("usr/bin/suid").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);  // kept across the owner change
  // Only root can change owners, so uid and gid are checked only then. The mode check above runs
  // for everyone.
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 99u);
  }
  char val[8] = {0};
  // The attribute is checked only when it can be read back, since getxattr fails where the file
  // system has no user attributes.
  if (getxattr(env.at("usr/share/attr").c_str(), "user.vorka", val, sizeof val) >= 0)
    EXPECT_STREQ(val, "yes");
  // Directories are recorded with their trailing slash, in archive order.
  EXPECT_EQ(p.files[0], "usr/");
  EXPECT_EQ(LD_NEEDED, 0);  // a link under usr/lib is no library change
}

TEST(Extract, LibraryWriteSetsLdNeeded) {
  trans_env env;
  // Cleared before and after, so the flag reflects only this extraction and does not reach later
  // tests.
  LD_NEEDED = 0;
  pkg p = named("lib", "1");
  extract_file_pkg(env, p, {file("usr/lib/libfoo.so.1", "elf")});
  EXPECT_EQ(LD_NEEDED, 1);
  LD_NEEDED = 0;
}

TEST(Extract, NoExtractRecordsButDoesNotWrite) {
  trans_env env;
  CF.noextract = {"usr/share/doc/*"};
  pkg p = named("d", "1");
  // Both paths are recorded, but the NoExtract pattern stops the README from being written.
  extract_file_pkg(env, p, {file("usr/share/doc/README", "r"), file("usr/bin/d", "d")});
  EXPECT_EQ(p.files, (sv{"usr/share/doc/README", "usr/bin/d"}));
  EXPECT_EQ(slurp(env.at("usr/share/doc/README")), "<missing>");
  EXPECT_EQ(slurp(env.at("usr/bin/d")), "d");
}

TEST(Extract, PopulatedDirectoryIsNotEmptiedForAFile) {
  trans_env env;
  sh("mkdir -p '" + env.at("usr/share/x") + "' && echo keep > '" + env.at("usr/share/x/other") + "'");
  pkg p = named("d", "1");
  CaptureStderr();
  // A file cannot replace a directory that still has contents. The warning gives the full root
  // path.
  extract_file_pkg(env, p, {file("usr/share/x", "file"), file("usr/share/y", "y")});
  std::string err = GetCapturedStderr();
  EXPECT_EQ(slurp(env.at("usr/share/x/other")), "keep\n");
  EXPECT_EQ(err, "warning: cannot write " + env.at("usr/share/x") + "\n");
  EXPECT_EQ(slurp(env.at("usr/share/y")), "y");  // the walk went on
}

// A package whose data ends early, or whose decompressor fails, is damaged.
TEST(Extract, TruncatedArchivesAreDamaged) {
  // Compressed zstd and gzip archives and a plain tar are all covered.
  for (const char* ext : {".pkg.tar.zst", ".pkg.tar.gz", ".pkg.tar"}) {
    SCOPED_TRACE(ext);
    trans_env env;
    pkg p = named("big", "1");
    p.file_path = env.pkgpath(std::string("big") + ext);
    std::string blob(300000, 'x');
    // Varied content keeps the compressed archives large, so halving the file cuts into the member
    // data.
    for (size_t i = 0; i < blob.size(); i++) blob[i] = static_cast<char>((i * 7919) >> 3);
    make_pkg(p.file_path, "big", "1", {file("usr/share/big", blob), file("usr/share/z", "z")});
    struct stat st;
    ASSERT_EQ(stat(p.file_path.c_str(), &st), 0);
    ASSERT_EQ(truncate(p.file_path.c_str(), st.st_size / 2), 0);
    // Half an archive must give EXTRACT_DAMAGED in each format, not a partial success.
    EXPECT_EQ(extract_pkg(p), EXTRACT_DAMAGED);
  }
}

}  // namespace
