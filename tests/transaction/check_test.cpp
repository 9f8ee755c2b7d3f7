/*
 * Tests trans_check_conflicts and trans_check_space against a temporary root from trans_env.
 * Installed owners go into LOCAL through add_local. Incoming packages come from listed, or from
 * real archives built with pkg_maker helpers. Each run goes through check, which captures stderr
 * so the exact error text can be compared. The table test rebuilds the root for every row and
 * pairs a file system state, an optional owner and --overwrite, backup or NoUpgrade patterns with
 * the expected message.
 */
#include <gtest/gtest.h>

#include "pkg_maker.h"
#include "transaction/check.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Installed record at version "1". LOCAL owns it, and the returned pointer is valid while LOCAL
// holds it.
pkg* add_local(const std::string& name, sv files) {
  auto p = std::make_unique<pkg>();
  p->name = name;
  p->version = "1";
  p->files = std::move(files);
  LOCAL->push_back(std::move(p));
  return LOCAL->back().get();
}

// Incoming record at version "2", owned by the caller. A transaction receives only its raw
// pointer.
std::unique_ptr<pkg> listed(const std::string& name, sv files) {
  auto p = std::make_unique<pkg>();
  p->name = name;
  p->version = "2";
  p->files = std::move(files);
  return p;
}

// Returns the checker's code, 0 or -1 in these tests, and hands back all the text it wrote to
// stderr.
int check(txn& t, std::string& err) {
  CaptureStderr();
  int r = trans_check_conflicts(t);
  err = GetCapturedStderr();
  return r;
}

TEST(CheckConflicts, Table) {
  struct row {
    const char* what;
    const char* path;     // shipped by the package "new"
    const char* on_disk;  // "file", "dir", "dirlink", "filelink", "dangling" or ""
    const char* owner;    // installed owner of path, or ""
    const char* overwrite, *backup, *noupgrade;
    const char* error;    // "" for no conflict
  };
  const row rows[] = {
      {"nothing there", "usr/bin/t", "", "", "", "", "", ""},
      {"unowned file", "usr/bin/t", "file", "", "", "", "",
       "error: failed to commit transaction (usr/bin/t exists on filesystem)\n"},
      {"unowned file, --overwrite", "usr/bin/t", "file", "", "usr/bin/*", "", "", ""},
      {"unowned file in backup", "usr/bin/t", "file", "", "", "usr/bin/t", "", ""},
      {"unowned file, NoUpgrade", "usr/bin/t", "file", "", "", "", "usr/*", ""},
      {"directory there", "usr/bin/t", "dir", "", "", "", "", ""},
      {"link to a directory", "usr/bin/t", "dirlink", "", "", "", "", ""},
      {"link to a file", "usr/bin/t", "filelink", "", "", "", "",
       "error: failed to commit transaction (usr/bin/t exists on filesystem)\n"},
      {"dangling link", "usr/bin/t", "dangling", "", "", "", "",
       "error: failed to commit transaction (usr/bin/t exists on filesystem)\n"},
      {"owned by another", "usr/bin/t", "file", "old", "", "", "",
       "error: failed to commit transaction (usr/bin/t exists in both 'old' and 'new')\n"},
      {"owned by another, --overwrite", "usr/bin/t", "file", "old", "usr/bin/t", "", "", ""},
      {"owned by its installed version", "usr/bin/t", "file", "new", "", "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new trans_env for each row gives a fresh root.
    trans_env env;
    std::string d = env.at(r.path);
    // usr/bin and usr/share/d exist in every row, so the "dirlink" row points at a real directory
    // inside the root.
    sh("mkdir -p '" + env.at("usr/bin") + "' '" + env.at("usr/share/d") + "'");
    std::string kind = r.on_disk;
    if (kind == "file") std::ofstream(d) << "x";
    if (kind == "dir") sh("mkdir '" + d + "'");
    // The link target is absolute. These rows expect it to be read inside the root, where
    // /usr/share/d is a directory.
    if (kind == "dirlink") sh("ln -s /usr/share/d '" + d + "'");
    if (kind == "filelink") sh("touch '" + env.at("usr/share/f") + "' && ln -s /usr/share/f '" + d + "'");
    if (kind == "dangling") sh("ln -s /nowhere '" + d + "'");
    // The owner lists "usr/" and the path. In the last row the owner's name "new" makes it the
    // package's own installed version.
    if (*r.owner) add_local(r.owner, {"usr/", r.path});
    if (*r.overwrite) CF.overwrite = {r.overwrite};
    if (*r.noupgrade) CF.noupgrade = {r.noupgrade};
    auto p = listed("new", {"usr/", "usr/bin/", r.path});
    if (*r.backup) p->backup = {r.backup};
    txn t;
    t.to_install = {p.get()};
    std::string err;
    // A row with an error expects -1 and exactly that text. A row without one expects 0 and no
    // output.
    EXPECT_EQ(check(t, err), *r.error ? -1 : 0);
    EXPECT_EQ(err, r.error);
  }
}

// A link on the host that the root's link would reach from outside does
// not count: a link to a directory is judged inside the root.
TEST(CheckConflicts, LinkTargetsResolveInsideTheRoot) {
  trans_env env;
  // env.host lies outside the root. The link points at that absolute path, which does not exist
  // inside the root, so the path counts as an occupied file.
  sh("mkdir -p '" + env.at("usr/bin") + "' && ln -s '" + env.host + "' '" + env.at("usr/bin/t") + "'");
  auto p = listed("new", {"usr/bin/t"});
  txn t;
  t.to_install = {p.get()};
  std::string err;
  EXPECT_EQ(check(t, err), -1);  // the host directory is not there inside the root
}

TEST(CheckConflicts, BothSidesOfAPathSharedInTheTransaction) {
  trans_env env;
  auto a = listed("a", {"usr/", "usr/bin/", "usr/bin/tool"});
  auto b = listed("b", {"usr/", "usr/bin/", "usr/bin/tool"});
  txn t;
  t.to_install = {a.get(), b.get()};
  std::string err;
  EXPECT_EQ(check(t, err), -1);
  // Each package of the pair reports the other, giving two lines in to_install order.
  EXPECT_EQ(err,
            "error: failed to commit transaction (a and b both contain usr/bin/tool)\n"
            "error: failed to commit transaction (b and a both contain usr/bin/tool)\n");
}

// Symbolic and hard links of a package file are checked like files.
TEST(CheckConflicts, LinksFromThePackageFile) {
  trans_env env;
  add_local("owner", {"usr/", "usr/bin/", "usr/bin/tool", "usr/bin/hard"});
  std::string path = env.pkgpath("l-1.pkg.tar.zst");
  // The archive's usr/bin/tool is a symbolic link and usr/bin/hard a hard link. Both paths belong
  // to "owner", so both conflict even though neither is a plain file in the archive.
  make_pkg(path, "l", "1",
           {dir("usr/"), dir("usr/bin"), symlink_to("usr/bin/tool", "other"),
            file("usr/bin/other", "o"), hardlink_to("usr/bin/hard", "usr/bin/other")},
           "backup = etc/l.conf\n", "post_install() { :; }\n");
  auto p = file_pkg(path, "l", "1");
  txn t;
  t.to_install = {p.get()};
  std::string err;
  // The checker reads the archive itself, so afterwards files, backup, install and mtree reflect
  // its contents.
  EXPECT_EQ(check(t, err), -1);
  EXPECT_EQ(err,
            "error: failed to commit transaction (usr/bin/tool exists in both 'owner' and 'l')\n"
            "error: failed to commit transaction (usr/bin/hard exists in both 'owner' and 'l')\n");
  // What the archive holds is now on the record, as extraction will list it.
  EXPECT_EQ(p->files, (sv{"usr/", "usr/bin/", "usr/bin/tool", "usr/bin/other", "usr/bin/hard"}));
  EXPECT_EQ(p->backup, sv{"etc/l.conf"});
  EXPECT_EQ(p->install, "post_install() { :; }\n");
  EXPECT_NE(p->mtree.find("./usr/bin/other "), std::string::npos);
}

// A path of a package that the transaction removes first is no conflict.
TEST(CheckConflicts, PathsOfRemovedPackagesAreFree) {
  trans_env env;
  sh("mkdir -p '" + env.at("usr/bin") + "' && touch '" + env.at("usr/bin/tool") + "'");
  // The file exists on disk and is owned by "gone". Listing gone in to_remove frees the path.
  pkg* gone = add_local("gone", {"usr/bin/tool"});
  auto p = listed("new", {"usr/bin/tool"});
  txn t;
  t.to_install = {p.get()};
  t.to_remove = {gone};
  std::string err;
  EXPECT_EQ(check(t, err), 0);
  EXPECT_EQ(err, "");
}

TEST(CheckConflicts, UnreadableAndDamagedPackages) {
  trans_env env;
  // No archive is written at this path, so reading fails. The message names the record's filename,
  // which is set on the next line.
  auto p = file_pkg(env.pkgpath("missing.pkg.tar.zst"), "m", "1");
  p->filename = "m-1.pkg.tar.zst";
  txn t;
  t.to_install = {p.get()};
  std::string err;
  EXPECT_EQ(check(t, err), -1);
  EXPECT_EQ(err, "error: cannot read package m-1.pkg.tar.zst\n");

  std::string path = env.pkgpath("d-1.pkg.tar.zst");
  make_pkg(path, "d", "1", {file("usr/share/d", std::string(200000, 'd') + "end")});
  // Keeping only the first 100 bytes cuts the archive inside its data. The damage message is
  // searched for anywhere in stderr.
  sh("head -c 100 '" + path + "' > '" + path + ".cut' && mv '" + path + ".cut' '" + path + "'");
  auto d = file_pkg(path, "d", "1");
  t.to_install = {d.get()};
  // err is reused, and check overwrites it with the new capture.
  EXPECT_EQ(check(t, err), -1);
  EXPECT_NE(err.find("error: d: package archive is damaged\n"), std::string::npos);
}

TEST(CheckSpace, NeedAgainstFree) {
  trans_env env;
  auto p = listed("big", {});
  // ~0ull >> 1 equals 9223372036854775807, the largest signed 64-bit value, and the message prints
  // it as the space needed.
  p->isize = ~0ull >> 1;
  txn t;
  t.to_install = {p.get()};
  EXPECT_EQ(trans_check_space(t), 0);  // CheckSpace off
  CF.checkspace = 1;
  CaptureStderr();
  EXPECT_EQ(trans_check_space(t), -1);
  std::string err = GetCapturedStderr();
  // Only the start of the message is compared, because the free-space figure depends on the host.
  EXPECT_EQ(err.rfind("error: failed to commit transaction (not enough free space: need "
                      "9223372036854775807, have ",
                      0),
            0u);
  // One byte and zero bytes both pass once the check is on.
  p->isize = 1;
  EXPECT_EQ(trans_check_space(t), 0);
  p->isize = 0;
  EXPECT_EQ(trans_check_space(t), 0);
}

}  // namespace
