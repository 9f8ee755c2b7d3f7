// Package files: .PKGINFO parsing and reading package archives made by
// GNU tar and compressed by the real tools.
#include <gtest/gtest.h>

#include "archive/tar_fixture.h"
#include "pkgdb/pkgfile.h"

namespace {

// A line is split only where the key is followed by exactly " = ". "pkgdesc  =" and "pkgbase=" are
// not recognized, but the value may itself contain " = ". Leading blanks before a key are skipped
// and "#" lines are comments. Only the key isize sets the installed size, and repeated depend
// lines append.
TEST(PkginfoParse, Keys) {
  auto p = pkginfo_parse(
      "# generated\n"
      "pkgname = a = b\n"
      "  \tpkgver = 1.0-1\n"
      "pkgdesc  = ignored\n"
      "pkgbase=ignored\n"
      "url = \n"
      "depend = libfoo\n"
      "depend = bash\n"
      "size = 500\n"
      "builddate = 1700000000\n"
      "csize = 12x\n"
      "backup = etc/x.conf\n"
      "unknown = z\n");
  EXPECT_EQ(p->name, "a = b");
  EXPECT_EQ(p->version, "1.0-1");
  EXPECT_EQ(p->desc, "");
  EXPECT_EQ(p->base, "");
  EXPECT_EQ(p->depends, (sv{"libfoo", "bash"}));
  EXPECT_EQ(p->isize, 0u);
  EXPECT_EQ(p->builddate, 1700000000);
  EXPECT_EQ(p->csize, 12u);
  EXPECT_EQ(p->backup, sv{"etc/x.conf"});
  EXPECT_EQ(p->repo_index, -1);

  EXPECT_EQ(pkginfo_parse("isize = 10\nisize = 20\n")->isize, 20u);
}

const char* PKGINFO = "pkgname = tool\npkgver = 2.0-1\nisize = 4096\ndepend = libc\n";

// Builds test archives from files under src with the real tar, gzip and zstd tools.
class PkgFile : public ::testing::Test {
 protected:
  temp_dir tmp;
  std::string src = tmp / "src";

  // Archives the given members of src, in that order, with GNU tar.
  std::string pack(const std::vector<std::string>& members, const std::string& compress = "") {
    std::string out = tmp / "pkg.tar";
    // --no-recursion stores exactly the listed members in the given order; a directory member adds
    // its own entry only.
    std::vector<std::string> argv = {"tar", "--format=gnu", "--no-recursion", "-cf", out};
    argv.insert(argv.end(), members.begin(), members.end());
    EXPECT_EQ(run_tool(argv, src), 0);
    if (compress.empty()) return out;
    EXPECT_EQ(run_tool({compress, "-q", "-f", out}), 0);
    // The compressed archive is found by its tool's suffix, which pack picks from the tool's name.
    return out + (compress == "gzip" ? ".gz" : ".zst");
  }
};

TEST_F(PkgFile, MetadataAndFileList) {
  make_tree(src, {{".PKGINFO", PKGINFO},
                  {".MTREE", "#mtree\n./usr/bin/tool sha256digest=ab\n"},
                  {".INSTALL", "post_install() { :; }\n"},
                  {".CHANGELOG", "log"},
                  {".SRCINFO", "src"},
                  {"usr/", ""},
                  {"usr/bin/", ""},
                  {"usr/bin/tool", "bin"},
                  {"usr/bin/alias", "->tool"}});
  std::vector<std::string> members = {".PKGINFO", ".MTREE", ".INSTALL", ".CHANGELOG", ".SRCINFO",
                                      "usr/", "usr/bin/", "usr/bin/tool", "usr/bin/alias"};
  for (std::string compress : {"", "gzip", "zstd"}) {
    std::string path = pack(members, compress);
    // A second argument of 1 also collects the file list, while 0 leaves files empty.
    auto p = pkg_load_file(path, 1);
    ASSERT_TRUE(p) << compress;
    EXPECT_EQ(p->name, "tool");
    EXPECT_EQ(p->version, "2.0-1");
    EXPECT_EQ(p->isize, 4096u);
    EXPECT_EQ(p->depends, sv{"libc"});
    // Directory entries, dot-named metadata members and the alias entry are all left out of files.
    EXPECT_EQ(p->files, sv{"usr/bin/tool"});
    EXPECT_EQ(p->mtree, "#mtree\n./usr/bin/tool sha256digest=ab\n");
    EXPECT_EQ(p->install, "post_install() { :; }\n");
    EXPECT_EQ(p->file_path, path);

    auto q = pkg_load_file(path, 0);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->files.empty());
  }
}

// .PKGINFO last in the archive still works: .INSTALL, .MTREE and file names read before it are
// kept.
TEST_F(PkgFile, MembersBeforePkginfoAreKept) {
  make_tree(src, {{".PKGINFO", PKGINFO}, {".INSTALL", "scriptlet"}, {".MTREE", "tree"}, {"usr/bin/tool", "bin"}});
  auto p = pkg_load_file(pack({".INSTALL", ".MTREE", "usr/bin/tool", ".PKGINFO"}), 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "tool");
  EXPECT_EQ(p->install, "scriptlet");
  EXPECT_EQ(p->mtree, "tree");
  EXPECT_EQ(p->files, sv{"usr/bin/tool"});
}

TEST_F(PkgFile, NotAPackage) {
  make_tree(src, {{"usr/bin/tool", "bin"}, {".PKGINFO", "pkgname = noversion\n"}});
  // An archive with no .PKGINFO, a .PKGINFO without a version, non-archive bytes and a missing
  // path all give no record.
  EXPECT_FALSE(pkg_load_file(pack({"usr/bin/tool"}), 1));  // no .PKGINFO
  EXPECT_FALSE(pkg_load_file(pack({".PKGINFO"}), 0));       // no version
  put_file(tmp / "junk", "this is not an archive at all");
  EXPECT_FALSE(pkg_load_file(tmp / "junk", 0));
  EXPECT_FALSE(pkg_load_file(tmp / "missing", 0));
}

// Uncompressed GNU tar uses 512-byte blocks, and the short .PKGINFO fills one data block after its
// header. Cutting at 1024+512+100 bytes lands 100 bytes into usr/bin/tool's data, after the
// metadata is complete.
TEST_F(PkgFile, CutShortAfterItsMetadata) {
  make_tree(src, {{".PKGINFO", PKGINFO}, {"usr/bin/tool", std::string(5000, 'x')}});
  std::string path = pack({".PKGINFO", "usr/bin/tool"});
  std::string bytes = get_file(path);
  put_file(path, bytes.substr(0, 1024 + 512 + 100));
  auto p = pkg_load_file(path, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "tool");

  // Cutting at 512+10 leaves .PKGINFO unfinished, so loading fails.
  put_file(path, bytes.substr(0, 512 + 10));  // inside .PKGINFO
  EXPECT_FALSE(pkg_load_file(path, 1));
}

}  // namespace
