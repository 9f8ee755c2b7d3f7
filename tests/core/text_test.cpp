/*
 * Tests the text helpers: byte-size formatting, base64 decoding, yes/no prompts, glob lists and
 * regular expressions. ask() is driven by putting a pipe on file descriptor 0 and capturing
 * standard output. The global configuration CF is shared with ask(), so each Ask test calls
 * conf_reset() first.
 */
#include <gtest/gtest.h>

#include <stdio_ext.h>
#include <unistd.h>

#include "config/conf.h"
#include "core/text.h"

namespace {

// Sizes use binary units with one decimal. For example, 1536 / 1024 = 1.5 gives "1.5 KiB", while
// 1048575 is one byte short of a MiB and prints as "1024.0 KiB". UINT64_MAX is about 2^64 / 2^40 =
// 2^24 = 16777216 TiB, and TiB is the largest unit.
TEST(Human, Table) {
  struct {
    uint64_t n;
    const char* out;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1024.0 KiB"},
      {1048576, "1.0 MiB"},
      {1073741824, "1.0 GiB"},
      {1099511627776ull, "1.0 TiB"},
      {1125899906842624ull, "1024.0 TiB"},
      {UINT64_MAX, "16777216.0 TiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(human(c.n), c.out) << c.n;
}

// Whitespace anywhere is skipped and padding is optional. The expected strings are built with an
// explicit length so that embedded NUL bytes are compared too.
TEST(B64decode, Table) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"aGVsbG8=", "hello"},
      {"aGVs\nbG8=\n", "hello"},
      {"aGVsbG8", "hello"},
      {"aG", "h"},
      {"aGk", "hi"},
      {"aGkxZ", "hi1"},  // a single left-over value is dropped
      {"AAEC/w==", std::string("\0\1\2\377", 4)},
      {" A A E C\t/ w ", std::string("\0\1\2\377", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(b64decode(c.in), c.out) << '"' << c.in << '"';
}

// Runs ask() with the given text on standard input; captures what it printed.
struct ask_run {
  int answer;
  std::string printed;
};

// The write end is closed before ask() runs, so an empty or unterminated input reaches EOF instead
// of blocking. Inputs must fit in the pipe buffer, because the write happens before anything
// reads.
ask_run ask_with_input(const std::string& input, int def) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  // Drops bytes that stdio buffered from an earlier run and clears the EOF flag an empty input
  // left behind; otherwise one case's input or EOF would leak into the next.
  __fpurge(stdin);
  clearerr(stdin);
  testing::internal::CaptureStdout();
  int answer = ask("Proceed?", def);
  std::string printed = testing::internal::GetCapturedStdout();
  // Unread input such as the tail of a long answer is discarded before the real standard input is
  // restored.
  __fpurge(stdin);
  clearerr(stdin);
  dup2(saved, 0);
  close(saved);
  return {answer, printed};
}

// An empty line, EOF or a blank line gives the default. Surrounding spaces are ignored, "Yep"
// counts as yes, and any other text such as "x" counts as no even when the default is yes.
TEST(Ask, AnswersAndDefaults) {
  conf_reset();
  struct {
    const char* input;
    int def;
    int want;
  } cases[] = {
      {"\n", 1, 1},     {"\n", 0, 0},   {"Y\n", 0, 1},   {"yes\n", 0, 1},
      {"Yep\n", 0, 1},  {"n\n", 1, 0},  {"x\n", 1, 0},   {"  y  \n", 0, 1},
      {"", 1, 1},       {"", 0, 0},     {"   \n", 0, 0}, {"no", 1, 0},
  };
  for (const auto& c : cases) {
    ask_run r = ask_with_input(c.input, c.def);
    EXPECT_EQ(r.answer, c.want) << '"' << c.input << "\" default " << c.def;
  }
}

// The capitalised letter marks the default, and no newline follows the prompt.
TEST(Ask, PromptFormat) {
  conf_reset();
  EXPECT_EQ(ask_with_input("\n", 1).printed, ":: Proceed? [Y/n] ");
  EXPECT_EQ(ask_with_input("\n", 0).printed, ":: Proceed? [y/N] ");
}

// Each input contradicts its default, which shows the input is not read. CF is reset before the
// checks so that noconfirm cannot reach later tests.
TEST(Ask, NoconfirmAnswersDefaultSilently) {
  conf_reset();
  CF.noconfirm = 1;
  ask_run yes = ask_with_input("n\n", 1);
  ask_run no = ask_with_input("y\n", 0);
  conf_reset();
  EXPECT_EQ(yes.answer, 1);
  EXPECT_EQ(no.answer, 0);
  EXPECT_EQ(yes.printed, "");
  EXPECT_EQ(no.printed, "");
}

TEST(GlobHit, Table) {
  EXPECT_EQ(glob_hit({"usr/*"}, "usr/share/doc/x/README"), 1);
  EXPECT_EQ(glob_hit({"etc/*.conf", "usr/*"}, "usr/bin/x"), 1);
  EXPECT_EQ(glob_hit({"*.conf"}, "etc/.hidden.conf"), 1);
  EXPECT_EQ(glob_hit({"etc/?"}, "etc/a"), 1);
  EXPECT_EQ(glob_hit({"etc/*"}, "usr/etc/x"), 0);
  EXPECT_EQ(glob_hit({}, "anything"), 0);
}

// An invalid pattern yields nullptr. Matching ignores case ("GLIBC", "CORE") and searches anywhere
// in the text unless the pattern is anchored. A null regex never matches.
TEST(Regex, CompileAndMatch) {
  EXPECT_EQ(re_compile("foo(bar"), nullptr);
  regex_ptr re = re_compile("lib(c|m)");
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(rematch(re.get(), "GLIBC runtime"), 1);
  EXPECT_EQ(rematch(re.get(), "libz"), 0);
  regex_ptr anchored = re_compile("^core$");
  EXPECT_EQ(rematch(anchored.get(), "CORE"), 1);
  EXPECT_EQ(rematch(anchored.get(), "core2"), 0);
  EXPECT_EQ(rematch(nullptr, "anything"), 0);
}

}  // namespace
