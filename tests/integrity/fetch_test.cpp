// fetch_url over file://, a real HTTP server with wget, and XferCommand.
#include "integrity/fetch.h"

#include "integrity_env.h"

using namespace itest;

namespace {

// Each test gets its own temporary directory and a fresh CF pointed into it by setup_cf with the
// shared test key. The two source files under srv include one whose name holds a single quote, so
// shell quoting is exercised.
class fetch : public ::testing::Test {
 protected:
  temp_dir t;
  // The initializer reads t, so it depends on t being declared first. Members are built in
  // declaration order, and t's directory already exists when srv is formed.
  std::string srv = t / "srv";
  void SetUp() override {
    setup_cf(t, test_key());
    put(srv + "/a.pkg", "alpha contents\n");
    put(srv + "/it's.pkg", "quoted name\n");
  }
};

}  // namespace

// Each row covers one template form. %o and %u become quoted words. A template without
// placeholders gets the URL and the ".part" path appended after the redirection. %% and the
// unknown %x stay as written. A repeated %u is expanded every time.
TEST(xfer, command_forms) {
  struct row {
    std::string tmpl, want;
  } rows[] = {
      {"curl -o %o %u", "curl -o '/c/x.part' 'http://h/x' >/dev/null 2>&1"},
      {"fetch", "fetch >/dev/null 2>&1 'http://h/x' '/c/x.part'"},
      {"a %% %x %u%u", "a %% %x 'http://h/x''http://h/x' >/dev/null 2>&1"},
  };
  for (const row& r : rows) EXPECT_EQ(xfer_command(r.tmpl, "http://h/x", "/c/x.part"), r.want);
  // An embedded single quote closes the quoted word, is escaped, and reopens it, so it's becomes
  // 'it'\''s' and still reaches the program as one word.
  EXPECT_EQ(xfer_command("get %u %o", "http://h/it's", "/c/a'b.part"),
            "get 'http://h/it'\\''s' '/c/a'\\''b.part' >/dev/null 2>&1");
  // The whole string sits inside single quotes, so neither $( ) nor backticks are expanded by the
  // shell.
  EXPECT_EQ(shell_quote("$(rm -rf x)`y`"), "'$(rm -rf x)`y`'");
}

// The target's directories deep/dir do not exist beforehand, so fetch_url must create them.
TEST_F(fetch, file_url_is_copied_not_linked) {
  std::string target = t / "deep/dir/a.pkg";
  ASSERT_EQ(fetch_url("file://" + srv + "/a.pkg", target), 0);
  EXPECT_EQ(slurp(target), "alpha contents\n");
  struct stat a, b;
  ASSERT_EQ(lstat(target.c_str(), &a), 0);
  ASSERT_EQ(lstat((srv + "/a.pkg").c_str(), &b), 0);
  EXPECT_TRUE(S_ISREG(a.st_mode));
  // A different inode and a link count of 1 together rule out a hard link. S_ISREG from lstat
  // rules out a symlink.
  EXPECT_NE(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 1u);
  EXPECT_TRUE(leftovers(t / "deep/dir", ".part").empty());
}

// Every failure leaves an existing target untouched and no ".part" file.
TEST_F(fetch, failures_keep_target_and_leave_no_part) {
  // big.pkg is 300000 bytes, large enough for the row labelled "truncated body", which requests it
  // under /trunc/.
  http_server http(srv);
  put(srv + "/big.pkg", std::string(300000, 'x'));
  std::string target = t / "cache/a.pkg";
  struct row {
    const char* what;
    std::string url, xfer;
  } rows[] = {
      {"missing local file", "file://" + srv + "/nope", ""},
      {"http 404", http.url("/nope.pkg"), ""},
      {"truncated body", http.url("/trunc/big.pkg"), ""},
      {"unreachable", "http://127.0.0.1:" + std::to_string(closed_port()) + "/a.pkg", ""},
      {"xfercommand fails", http.url("/a.pkg"), "false"},
      {"xfercommand writes nothing", http.url("/a.pkg"), "true"},
      {"partial output then failure", http.url("/a.pkg"), "sh -c 'echo x >\"$1\"; exit 3' sh %o"},
  };
  for (const row& r : rows) {
    // The target is rewritten on every row, so each failure is checked against an existing file
    // that must survive byte for byte.
    put(target, "previous\n");
    // An empty xfer uses the built-in transfer. In the "true" row the command exits 0 but writes
    // nothing, and the fetch still has to fail.
    CF.xfercommand = r.xfer;
    EXPECT_EQ(fetch_url(r.url, target), -1) << r.what;
    EXPECT_EQ(slurp(target), "previous\n") << r.what;
    EXPECT_TRUE(leftovers(t / "cache", ".part").empty()) << r.what;
  }
  CF.xfercommand.clear();
  // With XferCommand cleared again, the same target is replaced successfully. This shows the
  // earlier failures left it replaceable and the full 300000 bytes arrive.
  ASSERT_EQ(fetch_url(http.url("/big.pkg"), target), 0);
  EXPECT_EQ(slurp(target).size(), 300000u);
}

// XferCommand with and without placeholders, for HTTP and file:// URLs, and
// a file name holding a single quote that reaches the program as one word.
TEST_F(fetch, xfercommand_forms) {
  http_server http(srv);
  std::string args = t / "args";
  // The helper script writes each argument in brackets to args. It then copies $2 to $3 as a local
  // path, or falls back to wget when cp fails.
  put(t / "show", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >" +
                      sh_quote(args) + "\ncp \"$2\" \"$3\" 2>/dev/null || wget -q -O \"$3\" \"$2\"\n");
  chmod((t / "show").c_str(), 0755);
  std::string show = sh_quote(t / "show");
  std::string target = t / "cache/it's.pkg";

  // With no placeholders, the URL and the ".part" path follow "first" as the last two arguments.
  // The args file shows the quoted name arriving whole.
  CF.xfercommand = show + " first";
  ASSERT_EQ(fetch_url(srv + "/it's.pkg", target), 0);
  EXPECT_EQ(slurp(target), "quoted name\n");
  EXPECT_EQ(slurp(args), "[first]\n[" + srv + "/it's.pkg]\n[" + target + ".part]\n");

  CF.xfercommand = show + " x %u %o";
  // The %27 inside the substituted URL is passed exactly as written and is not taken as a
  // placeholder. The file's bytes still end up in the target.
  ASSERT_EQ(fetch_url(http.url("/it%27s.pkg"), target), 0);
  EXPECT_EQ(slurp(args), "[x]\n[" + http.url("/it%27s.pkg") + "]\n[" + target + ".part]\n");
  EXPECT_EQ(slurp(target), "quoted name\n");

  CF.xfercommand = "wget -q -O %o %u";
  ASSERT_EQ(fetch_url(http.url("/a.pkg"), t / "cache/a.pkg"), 0);
  EXPECT_EQ(slurp(t / "cache/a.pkg"), "alpha contents\n");

  // With an XferCommand even file:// URLs go through it.
  CF.xfercommand = "cp %u %o";
  EXPECT_EQ(fetch_url("file://" + srv + "/a.pkg", t / "cache/b.pkg"), -1);
  EXPECT_TRUE(leftovers(t / "cache", ".part").empty());
}
