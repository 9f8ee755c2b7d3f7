// Choosing the configuration file, and the run as main sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "config/conf.h"
#include "vorka/cli_args.h"
#include "vorka/entry.h"

namespace {

// mkdtemp fills in the XXXXXX to make a unique directory, and the destructor removes it with
// everything inside. touch writes text (empty by default) to a file in it and returns the file's
// path.
struct tmpdir {
  std::string path;
  tmpdir() {
    char t[] = "/tmp/entry_test.XXXXXX";
    path = mkdtemp(t);
  }
  ~tmpdir() { std::filesystem::remove_all(path); }
  std::string touch(const std::string& name, const std::string& text = "") const {
    std::string p = path + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
};

TEST(ConfChoose, DefaultAlternateAndGiven) {
  tmpdir d;
  std::string primary = d.path + "/vorka.conf";
  std::string alternate = d.path + "/alt.conf";
  // Neither readable: the default, so the error names it.
  EXPECT_EQ(conf_choose(std::nullopt, primary.c_str(), alternate.c_str()), primary);
  d.touch("alt.conf");
  // Only the alternate exists, so it is chosen over the missing default.
  EXPECT_EQ(conf_choose(std::nullopt, primary.c_str(), alternate.c_str()), alternate);
  d.touch("vorka.conf");
  // Once both exist, the primary wins.
  EXPECT_EQ(conf_choose(std::nullopt, primary.c_str(), alternate.c_str()), primary);
  // --config wins even when the file is missing.
  EXPECT_EQ(conf_choose(std::string("/nonexistent.conf"), primary.c_str(), alternate.c_str()),
            "/nonexistent.conf");
}

// vorka_settings, or vorka_main when whole is set, on args.
int run_main(std::vector<std::string> args, bool whole = false) {
  // cli_args puts "vorka" before the words and keeps the strings alive while argv is in use.
  cli_args a(std::move(args));
  return whole ? vorka_main(a.argc(), a.argv()) : vorka_settings(a.argc(), a.argv());
}

TEST(VorkaMain, UsageStatuses) {
  // With no words at all there is no operation, which ends with status 2, the same as -q alone and
  // an unknown option. Version and help end with 0.
  EXPECT_EQ(run_main({}, true), 2);
  EXPECT_EQ(run_main({"-q"}), 2);
  EXPECT_EQ(run_main({"-Q", "--bogus"}), 2);
  EXPECT_EQ(run_main({"-V"}), 0);
  EXPECT_EQ(run_main({"-Qh"}), 0);
}

TEST(VorkaMain, ConfigFileThenDefaults) {
  tmpdir d;
  std::string conf = d.touch("c.conf", "[options]\nRootDir = " + d.path + "\nCacheDir = /c2\n");
  // -1 is what vorka_settings returns here once the options and the config file are both applied.
  ASSERT_EQ(run_main({"-T", "-r", "/mnt", "--cachedir", "/c1", "--config", conf}), -1);
  EXPECT_EQ(CF.root, d.path);  // the file's value wins
  // The command line's cache directory comes first and the file's is appended after it. The first
  // entry becomes the primary cache.
  EXPECT_EQ(CF.cachedir, (sv{"/c1", "/c2"}));
  EXPECT_EQ(CF.primary_cache, "/c1");
  // The database path is derived from the root that the file set.
  EXPECT_EQ(CF.dbpath, d.path + "/var/lib/vorka");
  EXPECT_EQ(CF.op, 'T');
}

TEST(VorkaMainDeathTest, MissingConfig) {
  tmpdir d;
  std::string missing = d.path + "/missing.conf";
  EXPECT_EXIT(run_main({"-Q", "--config", missing}), testing::ExitedWithCode(1),
              "^error: failed to read config " + missing + " \\(No such file or directory\\)\n$");
}

// -b points the database at d, whose tmp directory holds a file. Neither early failure, a missing
// config or -D without a reason, may remove it.
TEST(VorkaMainDeathTest, EarlyErrorsKeepScratchNamedDirectory) {
  tmpdir d;
  std::string keep = d.path + "/tmp/keep";
  ASSERT_EQ(mkdir((d.path + "/tmp").c_str(), 0755), 0);
  d.touch("tmp/keep");
  EXPECT_EXIT(run_main({"-Q", "-b", d.path, "--config", d.path + "/missing.conf"}),
              testing::ExitedWithCode(1), "failed to read config");
  EXPECT_EXIT(run_main({"-D", "-b", d.path, "x"}), testing::ExitedWithCode(1),
              "database modify requires");
  EXPECT_EQ(access(keep.c_str(), F_OK), 0);
}

}  // namespace
