// The command line of vorka: option table, targets, and per-operation fix-ups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/conf.h"
#include "vorka/options.h"
#include "vorka/cli_args.h"

namespace {

// parse_args reports the --config value separately from CF. It is nullopt when --config is not
// given and an empty string when it is given empty.
struct parsed {
  parse_result result;
  std::optional<std::string> config;
};

// Clears CF as main does, parses args (program name added) and, when the
// parse succeeded, applies the per-operation fix-up.
parsed parse(std::vector<std::string> args) {
  conf_reset();
  // The root starts at "/", so a run without -r can be seen to leave it unchanged.
  CF.root = "/";
  cli_args a(std::move(args));
  parsed p;
  p.result = parse_args(a.argc(), a.argv(), p.config);
  // op_fixup runs only for a real run; help, version and errors leave CF exactly as parsing left
  // it.
  if (p.result == parse_result::run) op_fixup();
  return p;
}

using field = int settings::*;

// Each wanted field is a pointer to an int member of settings, so one table covers every flag.
// Fields that are not listed are not checked.
struct field_case {
  std::vector<std::string> args;
  std::vector<std::pair<field, int>> want;
};

// Every letter and long name reaches its field, counts count, and each
// operation keeps only the meanings that belong to it.
const field_case field_cases[] = {
    {{"-Sdd"}, {{&settings::nodeps, 2}}},
    {{"-S", "--nodeps", "-d"}, {{&settings::nodeps, 2}}},
    {{"-Rd", "x"}, {{&settings::nodeps, 1}, {&settings::deps, 0}}},
    {{"-Qd"}, {{&settings::deps, 1}, {&settings::nodeps, 0}}},
    {{"-Q", "--deps"}, {{&settings::deps, 1}}},
    {{"-Syy"}, {{&settings::refresh, 2}}},
    {{"-Fy"}, {{&settings::refresh, 1}}},
    {{"-Qyu"}, {{&settings::refresh, 0}, {&settings::upgrade, 0}}},
    {{"-Su"}, {{&settings::upgrade, 1}, {&settings::recursive, 0}}},
    {{"-Sc"}, {{&settings::clean, 1}, {&settings::cascade, 0}}},
    {{"-Scc"}, {{&settings::clean, 2}, {&settings::cascade, 0}}},
    {{"-Rc", "x"}, {{&settings::cascade, 1}, {&settings::clean, 0}}},
    {{"-R", "--cascade", "x"}, {{&settings::cascade, 1}, {&settings::clean, 0}}},
    {{"-Qc"}, {{&settings::cascade, 0}, {&settings::clean, 0}}},
    {{"-Ss", "re"}, {{&settings::search, 1}}},
    {{"-Rs", "x"}, {{&settings::recursive, 1}, {&settings::search, 0}}},
    {{"-Ru", "x"}, {{&settings::recursive, 1}, {&settings::upgrade, 0}, {&settings::search, 0}}},
    {{"-Qs"}, {{&settings::search, 1}, {&settings::recursive, 0}}},
    {{"-Qn"}, {{&settings::native, 1}, {&settings::nosave, 0}}},
    {{"-Rn", "x"}, {{&settings::nosave, 1}, {&settings::native, 0}}},
    {{"-S", "--nosave"}, {{&settings::nosave, 1}}},
    {{"-Qk"}, {{&settings::check, 1}, {&settings::check_files, 0}}},
    {{"-Qkk"}, {{&settings::check, 2}, {&settings::check_files, 1}}},
    {{"-Q", "--check", "--check"}, {{&settings::check, 2}, {&settings::check_files, 1}}},
    {{"-Skk"}, {{&settings::check, 2}, {&settings::check_files, 0}}},
    {{"-Qp", "f.pkg"}, {{&settings::print, 1}, {&settings::file, 1}}},
    {{"-S", "--print"}, {{&settings::print, 1}, {&settings::file, 1}}},
    {{"-Q", "--file"}, {{&settings::file, 1}, {&settings::print, 0}}},
    {{"-Sw"}, {{&settings::downloadonly, 1}}},
    {{"-U", "--downloadonly"}, {{&settings::downloadonly, 1}}},
    {{"-Qilgx"}, {{&settings::info, 1}, {&settings::list, 1}, {&settings::groups, 1}, {&settings::regex, 1}}},
    {{"-Qmetoq"},
     {{&settings::foreign, 1}, {&settings::explicit_, 1}, {&settings::unrequired, 1},
      {&settings::owns, 1}, {&settings::quiet, 1}}},
    {{"-Q", "--foreign", "--explicit", "--unrequired", "--owns", "--quiet"},
     {{&settings::foreign, 1}, {&settings::explicit_, 1}, {&settings::unrequired, 1},
      {&settings::owns, 1}, {&settings::quiet, 1}}},
    {{"-S", "--noconfirm", "--needed", "--asdeps", "--asexplicit"},
     {{&settings::noconfirm, 1}, {&settings::needed, 1}, {&settings::asdeps, 1},
      {&settings::asexplicit, 1}}},
    {{"-R", "--skipopt", "x"}, {{&settings::skipopt, 1}}},
    {{"-S", "--noconf", "--downl"}, {{&settings::noconfirm, 1}, {&settings::downloadonly, 1}}},
    {{"-D", "--asdeps", "x"}, {{&settings::asdeps, 1}}},
    {{"-T", "-c", "-s", "-u"}, {{&settings::clean, 1}, {&settings::cascade, 1}, {&settings::search, 1}}},
};

// Each case must parse to a run, and then every listed field is read through CF.*f after op_fixup.
// For example, "-Skk" counts check to 2, but check_files stays 0 because only -Q turns a double
// check into a file check. "-Qyu" ends with both fields at 0 because -Q keeps neither meaning.
TEST(Options, FieldsPerOperation) {
  for (const auto& c : field_cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ASSERT_EQ(parse(c.args).result, parse_result::run);
    for (const auto& [f, want] : c.want) EXPECT_EQ(CF.*f, want);
  }
}

struct result_case {
  std::vector<std::string> args;
  parse_result want;
};

// Order matters: -V or --help decides the result even when a bad option comes later, but "--bogus"
// before "-V" is already a usage error. "--he" is accepted as an abbreviation, while "--as" is a
// prefix of both --asdeps and --asexplicit and is rejected. A value given to a flag
// ("--quiet=yes") and a missing argument ("-b", "--root") are also usage errors.
const result_case result_cases[] = {
    {{"-V", "-Q"}, parse_result::version},
    {{"-V", "--bogus"}, parse_result::version},
    {{"--version"}, parse_result::version},
    {{"-Qh"}, parse_result::help},
    {{"--help", "-Z"}, parse_result::help},
    {{"--he"}, parse_result::help},
    {{"-q"}, parse_result::no_operation},
    {{"--upgrade"}, parse_result::no_operation},
    {{"foo", "bar"}, parse_result::no_operation},
    {{"-Q", "--search", "foo"}, parse_result::usage_error},
    {{"-Q", "--sync"}, parse_result::usage_error},
    {{"-Q", "--nocheck"}, parse_result::usage_error},
    {{"-QZ"}, parse_result::usage_error},
    {{"-Q", "-b"}, parse_result::usage_error},
    {{"-Q", "--root"}, parse_result::usage_error},
    {{"-Q", "--as"}, parse_result::usage_error},
    {{"-Q", "--quiet=yes"}, parse_result::usage_error},
    {{"--bogus", "-V"}, parse_result::usage_error},
};

TEST(Options, EarlyEnds) {
  for (const auto& c : result_cases) {
    // The trace names only the first word of each case.
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(parse(c.args).result, c.want);
  }
}

TEST(Options, LastOperationLetterWins) {
  // Every operation letter overwrites the operation, so with "-SQ" and "-Q -U" the last one
  // decides.
  ASSERT_EQ(parse({"-SQ", "foo"}).result, parse_result::run);
  EXPECT_EQ(CF.op, 'Q');
  ASSERT_EQ(parse({"-Q", "-U", "a.pkg"}).result, parse_result::run);
  EXPECT_EQ(CF.op, 'U');
}

TEST(Options, TargetsKeepCommandLineOrder) {
  // Targets and options may interleave: the -i after the targets still applies, and the targets
  // match those of "-Qi foo bar".
  parse({"-Q", "foo", "bar", "-i"});
  sv mixed = CF.targets;
  EXPECT_EQ(CF.info, 1);
  parse({"-Qi", "foo", "bar"});
  EXPECT_EQ(CF.targets, mixed);
  EXPECT_EQ(mixed, (sv{"foo", "bar"}));

  // "--" ends the options, so "-c" after it is a target and clean stays 0. A lone "-" is a target
  // too, and the words keep their command-line order.
  parse({"a", "-S", "b", "--", "-c", "d", "-"});
  EXPECT_EQ(CF.targets, (sv{"a", "b", "-c", "d", "-"}));
  EXPECT_EQ(CF.clean, 0);
}

TEST(Options, PermutationDespitePosixlyCorrect) {
  // POSIXLY_CORRECT normally stops option scanning at the first non-option. Here "foo" comes
  // first, and -Q and bar must still be found. The variable is unset at once so it cannot affect
  // later tests.
  setenv("POSIXLY_CORRECT", "1", 1);
  parsed p = parse({"foo", "-Q", "bar"});
  unsetenv("POSIXLY_CORRECT");
  ASSERT_EQ(p.result, parse_result::run);
  EXPECT_EQ(CF.op, 'Q');
  EXPECT_EQ(CF.targets, (sv{"foo", "bar"}));
}

TEST(Options, ListOptions) {
  // --ignore and --ignoregroup split each argument on spaces and tabs and accumulate across
  // repeats. --overwrite, --assume-installed, --cachedir and --hookdir keep each argument whole,
  // spaces included.
  parse({"-Su", "--ignore", "a b", "--ignore=\tc  ", "--ignoregroup", "g1 g2", "--overwrite", "a b",
         "--assume-installed", "x=1 y", "--cachedir", "/c 1", "--cachedir=/c2", "--hookdir", "/a /b"});
  EXPECT_EQ(CF.ignorepkg, (sv{"a", "b", "c"}));
  EXPECT_EQ(CF.ignoregroup, (sv{"g1", "g2"}));
  EXPECT_EQ(CF.overwrite, (sv{"a b"}));
  EXPECT_EQ(CF.assume_installed, (sv{"x=1 y"}));
  EXPECT_EQ(CF.cachedir, (sv{"/c 1", "/c2"}));
  EXPECT_EQ(CF.hookdir, (sv{"/a /b"}));
}

TEST(Options, PathsLastOneWins) {
  // For the root, the database path and the config, the last one given wins, whether it is written
  // long, short, with "=" or attached.
  parsed p = parse({"-Q", "--root", "/r1", "-r", "/r2", "--dbpath=/d1", "-b/d2", "--config", "/c1",
                    "--conf=/c2"});
  EXPECT_EQ(CF.dbpath, "/d2");
  EXPECT_EQ(CF.root, "/r2");
  EXPECT_EQ(p.config, "/c2");

  // "--sys", an abbreviated long name, also sets the root, and it wins by coming last.
  parse({"-Q", "-r", "/r1", "--sys", "/r3"});
  EXPECT_EQ(CF.root, "/r3");

  p = parse({"-Q"});
  EXPECT_EQ(CF.root, "/");
  EXPECT_FALSE(p.config.has_value());
  p = parse({"-Q", "--config", ""});
  EXPECT_EQ(p.config, "");
}

TEST(OptionsDeathTest, DatabaseNeedsReason) {
  // -D without --asdeps or --asexplicit ends the process with status 1 and this message alone;
  // with --asexplicit the same command parses to a run.
  EXPECT_EXIT(parse({"-D", "x"}), testing::ExitedWithCode(1),
              "^error: database modify requires --asdeps or --asexplicit\n$");
  EXPECT_EQ(parse({"-D", "--asexplicit", "x"}).result, parse_result::run);
}

}  // namespace
