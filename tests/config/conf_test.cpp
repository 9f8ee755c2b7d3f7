/*
 * Checks the configuration loader and path defaults against the global CF object. ConfLoad writes
 * a main file into a temporary directory, reads it with conf_load while catching standard error,
 * and checks CF and the warnings. conf_reset runs before and after each test so settings from one
 * test never reach the next. The include tests cover relative paths, missing files, the depth
 * limit and the total limit. ConfPaths checks how conf_paths fills unset directories from the root
 * and keeps the ones a test sets.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "config/conf.h"
#include "core/files.h"
#include "lib/tempdir.h"

namespace {

// Each test starts from conf_reset with root "/", and t is a fresh directory holding the main file
// and any include files.
struct ConfLoad : testing::Test {
  temp_dir t;
  void SetUp() override {
    conf_reset();
    CF.root = "/";
  }
  void TearDown() override { conf_reset(); }
  // Writes the main file and reads it; returns what was warned.
  std::string load(const std::string& text) {
    // EXPECT rather than ASSERT here, because gtest's ASSERT macros need a void function and load
    // returns the captured text.
    EXPECT_EQ(awrite(t / "vorka.conf", text), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(conf_load(t / "vorka.conf"), 0);
    return testing::internal::GetCapturedStderr();
  }
  void write(const std::string& rel, const std::string& text) {
    // Paths are relative to t, the same directory as the main file, so relative Include values in
    // the tests resolve to these files.
    ASSERT_EQ(awrite(t / rel, text), 0);
  }
};

TEST_F(ConfLoad, CommentsOnlyGiveDefaults) {
  // The stale repo shows that conf_load drops repos already in CF instead of adding to them.
  CF.repos.push_back(repo_new("stale"));
  EXPECT_EQ(load("# comment\n\n   \n  # indented\n"), "");
  EXPECT_TRUE(CF.repos.empty());
  EXPECT_EQ(CF.siglevel_db, 1);
  EXPECT_EQ(CF.siglevel_pkg, 1);
  EXPECT_EQ(CF.localfilesiglevel, 1);
  // conf_dir becomes the directory of the file read, and the include tests show relative Include
  // paths joined to it.
  EXPECT_EQ(conf_dir, t.path);
}

TEST_F(ConfLoad, MissingFileFailsWithErrno) {
  errno = 0;
  EXPECT_EQ(conf_load(t / "missing.conf"), -1);
  EXPECT_EQ(errno, ENOENT);
  // A failed open leaves the defaults untouched.
  EXPECT_EQ(CF.siglevel_db, 1);
}

TEST_F(ConfLoad, SectionsAndServers) {
  // '[ core ]' keeps its spaces as the name. A repeated [extra] makes a second repo. '[broken'
  // lacks its bracket, so its Server stays in the second extra. [options] is no repo, so its
  // Server is dropped. A '#' after a value is part of the value.
  load("[core]\nServer = https://m.example/$repo/os/$arch\n"
       "[ core ]\n"
       "[extra]\nServer=a # not a comment\n[extra]\n"
       "[broken\nServer = kept-in-extra\n"
       "[options]\nServer = dropped\n");
  ASSERT_EQ(CF.repos.size(), 4u);
  EXPECT_EQ(CF.repos[0].name, "core");
  EXPECT_EQ(CF.repos[0].servers, (sv{"https://m.example/$repo/os/$arch"}));
  EXPECT_EQ(CF.repos[1].name, " core ");
  EXPECT_EQ(CF.repos[2].name, "extra");
  EXPECT_EQ(CF.repos[2].servers, (sv{"a # not a comment"}));
  EXPECT_EQ(CF.repos[3].name, "extra");
  EXPECT_EQ(CF.repos[3].servers, (sv{"kept-in-extra"}));
  // A repo without a Usage line gets 7.
  EXPECT_EQ(CF.repos[0].usage, 7);
}

TEST_F(ConfLoad, GlobalSigLevelAffectsLaterSectionsOnly) {
  load("[core]\n[options]\nSigLevel = Required\n[extra]\n"
       "[never]\nSigLevel = Never\n"
       "[reset]\nSigLevel = Never\nSigLevel =\n");
  // core comes before [options], so it keeps the default 1. extra is read after SigLevel =
  // Required and gets 2. In [reset], the empty SigLevel puts back the global 2 rather than the 0
  // set just before it.
  ASSERT_EQ(CF.repos.size(), 4u);
  EXPECT_EQ(CF.repos[0].siglevel_db, 1);
  EXPECT_EQ(CF.repos[0].siglevel_pkg, 1);
  EXPECT_EQ(CF.repos[1].siglevel_db, 2);
  EXPECT_EQ(CF.repos[1].siglevel_pkg, 2);
  EXPECT_EQ(CF.repos[2].siglevel_db, 0);
  EXPECT_EQ(CF.repos[2].siglevel_pkg, 0);
  EXPECT_EQ(CF.repos[3].siglevel_db, 2);
  EXPECT_EQ(CF.repos[3].siglevel_pkg, 2);
}

TEST(SigWords, MarkersAndOrder) {
  struct {
    const char* value;
    int db, pkg;
  } cases[] = {
      {"Required Database Optional", 2, 1},
      {"Package Never", 0, 1},
      {"Database Never Package Required", 1, 0},
      {"Bogus", 1, 1},
      {"", 1, 1},
      {"Never Optional", 1, 1},
      {"Required required", 2, 2},
  };
  for (const auto& c : cases) {
    // Each row starts from db = pkg = 1, so the expected pair shows only what the words changed;
    // 'Bogus' and an empty value change nothing.
    int db = 1, pkg = 1;
    sig_words(c.value, db, pkg);
    EXPECT_EQ(db, c.db) << c.value;
    EXPECT_EQ(pkg, c.pkg) << c.value;
  }
}

TEST_F(ConfLoad, LocalFileSigLevelKeepsPackageLevel) {
  // localfilesiglevel follows the package level of the words: 'Package Never' gives 1 here, as it
  // gives pkg 1 in SigWords.
  load("[options]\nLocalFileSigLevel = Required Package Never\n");
  EXPECT_EQ(CF.localfilesiglevel, 2);
  load("[options]\nLocalFileSigLevel = Never Database Required\n");
  EXPECT_EQ(CF.localfilesiglevel, 2);
  load("[options]\nLocalFileSigLevel = Package Never\n");
  EXPECT_EQ(CF.localfilesiglevel, 1);
}

TEST_F(ConfLoad, UsageBits) {
  load("[a]\nUsage = Search Upgrade\n[b]\nUsage = Bogus\n[c]\nUsage =\n"
       "[d]\nUsage = Install Sync\n[e]\n");
  // A Usage line replaces the default 7 with only the words it knows. So 'Bogus' and an empty
  // value give 0, while [e], with no Usage line, keeps 7.
  ASSERT_EQ(CF.repos.size(), 5u);
  EXPECT_EQ(CF.repos[0].usage, 5);
  EXPECT_EQ(CF.repos[1].usage, 0);
  EXPECT_EQ(CF.repos[2].usage, 0);
  EXPECT_EQ(CF.repos[3].usage, 7);
  EXPECT_EQ(CF.repos[4].usage, 7);
}

TEST_F(ConfLoad, ParallelDownloads) {
  struct {
    const char* value;
    int want;
  } cases[] = {{"0", 1}, {"-3", 1}, {"abc", 1}, {"8x", 8}, {"5", 5}, {"99999999999", INT32_MAX}};
  for (const auto& c : cases) {
    // SetUp is called by hand so each value is read into a freshly reset CF.
    SetUp();
    load(std::string("[options]\nParallelDownloads = ") + c.value + "\n");
    // After load and conf_paths, '0', '-3' and 'abc' end at 1, '8x' reads its leading 8, and a
    // value too big for an int stops at INT32_MAX.
    conf_paths();
    EXPECT_EQ(CF.paralleldownloads, c.want) << c.value;
  }
}

TEST_F(ConfLoad, OptionsKeys) {
  // Values set before the load show that list keys append: CacheDir and IgnorePkg add to '/c1' and
  // 'cli'.
  CF.cachedir = {"/c1"};
  CF.ignorepkg = {"cli"};
  load("[options]\n"
       "RootDir = /r\nDBPath=/db\nDBPath = /db2\nGPGDir = /g\n"
       "CacheDir = /c2 \t/c3\nHookDir = /a /b\n"
       "IgnorePkg = a  b\tc\nIgnoreGroup = g1\nHoldPkg = h\n"
       "NoUpgrade = etc/*.conf\nNoExtract = usr/share/doc/*\n"
       "XferCommand = /usr/bin/curl -o %o %u\nArchitecture = armv7h\n"
       "CheckSpace\nUnknownKey = x\ncheckspace = 0\n"
       "= no key\n");
  // DBPath given twice keeps the last value. CacheDir and IgnorePkg split on blanks and tabs, but
  // HookDir keeps '/a /b' as one entry.
  EXPECT_EQ(CF.root, "/r");
  EXPECT_EQ(CF.dbpath, "/db2");
  EXPECT_EQ(CF.gpgdir, "/g");
  EXPECT_EQ(CF.cachedir, (sv{"/c1", "/c2", "/c3"}));
  EXPECT_EQ(CF.hookdir, (sv{"/a /b"}));
  EXPECT_EQ(CF.ignorepkg, (sv{"cli", "a", "b", "c"}));
  EXPECT_EQ(CF.ignoregroup, (sv{"g1"}));
  EXPECT_EQ(CF.holdpkg, (sv{"h"}));
  EXPECT_EQ(CF.noupgrade, (sv{"etc/*.conf"}));
  EXPECT_EQ(CF.noextract, (sv{"usr/share/doc/*"}));
  EXPECT_EQ(CF.xfercommand, "/usr/bin/curl -o %o %u");
  EXPECT_EQ(CF.architecture, "armv7h");
  // A bare CheckSpace sets 1. 'checkspace = 0' differs in case and is ignored, like UnknownKey and
  // '= no key'.
  EXPECT_EQ(CF.checkspace, 1);
  // NoCheckSpace after CheckSpace turns it back to 0.
  load("[options]\nCheckSpace\nNoCheckSpace\n");
  EXPECT_EQ(CF.checkspace, 0);
}

TEST_F(ConfLoad, ArchitectureAuto) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  load("[options]\nArchitecture = auto\n");
  // 'auto' is replaced by the machine field that uname reports.
  EXPECT_EQ(CF.architecture, u.machine);
}

TEST_F(ConfLoad, KeysOutsideOptionsIgnored) {
  // IgnorePkg before any section and IgnorePkg inside a repo section are both ignored.
  load("IgnorePkg = early\n[options]\n[core]\nIgnorePkg = inrepo\n");
  EXPECT_TRUE(CF.ignorepkg.empty());
}

TEST_F(ConfLoad, IncludeBeforeSectionsDropsServers) {
  write("mirrors", "Server = http://early\n");
  write("repo-mirrors", "# list\nServer = http://one/$repo\nServer=http://two\n"
                        "Server\t= http://tab-ignored\nServerX = nope\n"
                        "[options]\nIgnorePkg = x\n");
  // mirrors is included before any section, so its Server has no repo to join; the second Include
  // uses an absolute path.
  load("Include = mirrors\n[core]\nInclude = " + (t / "repo-mirrors") + "\n");
  ASSERT_EQ(CF.repos.size(), 1u);
  // 'Server\t=' and 'ServerX' are not Server lines, and the [options] header inside the included
  // file does not make its IgnorePkg count.
  EXPECT_EQ(CF.repos[0].servers, (sv{"http://one/$repo", "http://two"}));
  EXPECT_TRUE(CF.ignorepkg.empty());
}

TEST_F(ConfLoad, IncludeMissingWarnsAndGoesOn) {
  std::string err = load("[core]\nInclude = nothere\nServer = after\n");
  // The warning shows the path joined to the main file's directory, and the line after the failed
  // Include is still read.
  EXPECT_EQ(err, "warning: cannot open include " + (t / "nothere") + "\n");
  EXPECT_EQ(CF.repos[0].servers, (sv{"after"}));
}

TEST_F(ConfLoad, IncludeDepthLimit) {
  // inc1 .. inc20, each adding its server and including the next.
  ASSERT_EQ(mkdirp(t / "sub", 0755), 0);
  // Each file names the next one as 'sub/incN'. That path is relative to the main file's
  // directory, not to sub, where the file sits.
  for (int i = 1; i <= 20; i++) {
    write("sub/inc" + std::to_string(i), "Server = s" + std::to_string(i) +
                                             "\nInclude = sub/inc" + std::to_string(i + 1) + "\n");
  }
  std::string err = load("[core]\nInclude = sub/inc1\n");
  // Files inc1 to inc16 are read and inc17 is refused, giving 16 servers. This warning shows the
  // path as written, not joined.
  EXPECT_EQ(err, "warning: include depth limit: sub/inc17\n");
  ASSERT_EQ(CF.repos[0].servers.size(), 16u);
  EXPECT_EQ(CF.repos[0].servers.front(), "s1");
  EXPECT_EQ(CF.repos[0].servers.back(), "s16");
}

TEST_F(ConfLoad, IncludeOfItselfStops) {
  write("self", "Server = s\nInclude = self\n");
  std::string err = load("[core]\nInclude = self\n");
  EXPECT_EQ(err, "warning: include depth limit: self\n");
  // A file that includes itself stops at the same 16 levels.
  EXPECT_EQ(CF.repos[0].servers.size(), 16u);
}

// Each file including itself twice: the depth limit alone would let the
// reads double at every level.
TEST_F(ConfLoad, IncludeTreeIsBounded) {
  write("twice", "Server = s\nInclude = twice\nInclude = twice\n");
  std::string err = load("[core]\nInclude = twice\n");
  ASSERT_EQ(CF.repos.size(), 1u);
  // The total is cut at 256 reads, each adding one server. find and rfind agreeing shows the limit
  // warning is printed only once.
  EXPECT_EQ(CF.repos[0].servers.size(), 256u);
  std::string limit = "warning: include limit reached: twice\n";
  EXPECT_NE(err.find(limit), std::string::npos);
  EXPECT_EQ(err.find(limit), err.rfind(limit));
  // The main file including itself twice (found by fuzzing): each of its
  // Include lines gets its own allowance.
  err = load("[options]\nInclude = vorka.conf\nInclude = vorka.conf\n");
  EXPECT_NE(err.find("warning: include limit reached: vorka.conf\n"), std::string::npos);
}

TEST_F(ConfLoad, LongLinesComeInPieces) {
  std::string longval(5000, 'x');
  // The 5000-char value is read in pieces, each shorter than 4095 chars, yet the following line
  // still parses as 'next'.
  load("[core]\nServer = " + longval + "\nServer = next\n");
  ASSERT_EQ(CF.repos.size(), 1u);
  ASSERT_FALSE(CF.repos[0].servers.empty());
  EXPECT_EQ(CF.repos[0].servers.back(), "next");
  EXPECT_LT(CF.repos[0].servers.front().size(), 4095u);
}

struct ConfPaths : testing::Test {
  // conf_reset leaves root empty unless the test sets it.
  void SetUp() override { conf_reset(); }
  void TearDown() override { conf_reset(); }
};

TEST_F(ConfPaths, DefaultsUnderSlash) {
  CF.root = "/";
  conf_paths();
  EXPECT_EQ(CF.dbpath, "/var/lib/vorka");
  EXPECT_EQ(CF.cachedir, (sv{"/var/cache/vorka/pkg"}));
  EXPECT_EQ(CF.primary_cache, "/var/cache/vorka/pkg");
  EXPECT_EQ(CF.gpgdir, "/etc/vorka.d/gnupg");
  EXPECT_EQ(CF.hookdir, (sv{"/etc/vorka.d/hooks", "/usr/share/vorka/hooks"}));
  EXPECT_EQ(CF.paralleldownloads, 1);
  EXPECT_FALSE(CF.architecture.empty());
}

TEST_F(ConfPaths, EmptyRootCountsAsSlash) {
  // root is still empty from conf_reset here and is treated as '/'.
  conf_paths();
  EXPECT_EQ(CF.dbpath, "/var/lib/vorka");
}

TEST_F(ConfPaths, DefaultsUnderOtherRoot) {
  CF.root = "/mnt";
  // dbpath and architecture are set beforehand and kept; the unset paths get the root in front.
  CF.dbpath = "/db";
  CF.architecture = "x";
  conf_paths();
  EXPECT_EQ(CF.dbpath, "/db");
  EXPECT_EQ(CF.cachedir, (sv{"/mnt/var/cache/vorka/pkg"}));
  EXPECT_EQ(CF.gpgdir, "/mnt/etc/vorka.d/gnupg");
  EXPECT_EQ(CF.hookdir, (sv{"/mnt/etc/vorka.d/hooks", "/mnt/usr/share/vorka/hooks"}));
  EXPECT_EQ(CF.architecture, "x");
  conf_reset();
  // The root and the default are joined without collapsing the slash, giving
  // '/mnt//var/lib/vorka'.
  CF.root = "/mnt/";
  conf_paths();
  EXPECT_EQ(CF.dbpath, "/mnt//var/lib/vorka");
}

TEST_F(ConfPaths, UserDirectoriesKept) {
  CF.root = "/";
  CF.hookdir = {"/h"};
  CF.cachedir = {"/c1", "/c2"};
  CF.gpgdir = "/g";
  conf_paths();
  // A user hookdir replaces only the etc hook directory; the usr/share one is still added after
  // it.
  EXPECT_EQ(CF.hookdir, (sv{"/h", "/usr/share/vorka/hooks"}));
  EXPECT_EQ(CF.cachedir, (sv{"/c1", "/c2"}));
  // primary_cache is the first cachedir entry.
  EXPECT_EQ(CF.primary_cache, "/c1");
  EXPECT_EQ(CF.gpgdir, "/g");
}

}  // namespace
