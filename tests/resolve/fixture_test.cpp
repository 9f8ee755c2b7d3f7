// Declarative resolver cases: repositories, installed packages, settings,
// scripted answers and commands, with the expected result and output
// compared byte for byte.
//
// A case file holds cases, each starting with "=== title". Lines before
// the "expect" line set the scene and run commands:
//   repo NAME [usage=N]           a repository, in configuration order
//   sync REPO NAME VERSION k=v..  a repository package
//   local NAME VERSION k=v..      an installed package
//   set KEY | KEY=a,b             a setting (noconfirm, needed, ... ignorepkg=...)
//   answers y n ...               lines fed to the questions, in order
//   install T.. | upgrade | remove T.. | file NAME VERSION k=v..
//   provider DEP | best NAME MASK | deptest DEP
// Package keys: depends provides conflicts replaces groups optdepends
// (comma-separated lists) and reason. After "expect" come the lines that
// the run must produce: "rc N" per command, "provider ..." results, then
// "install" and "remove" with name-version lists, "detail" lines when the
// case asks for them ("set detail"), then "out> " and "err> " lines.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include "config/conf.h"
#include "core/strlist.h"
#include "pkgdb/local_index.h"
#include "pkgdb/localdb.h"
#include "pkgdb/syncdb.h"
#include "resolve/install.h"
#include "resolve/match.h"
#include "resolve/remove.h"

namespace {

// One parsed case: its title, the scene lines in file order, and the expected text, where each
// non-empty line after "expect" ends with a newline.
struct fixture_case {
  std::string title;
  std::vector<std::string> scene;
  std::string expected;
};

// Splits at every separator, so "a,,b" gives an empty middle item. A trailing separator adds no
// empty item, because getline fails at end of input, and an empty text gives an empty list.
sv split(const std::string& text, char sep) {
  sv out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep)) out.push_back(item);
  return out;
}

// Applies one key=value field to a package. reason goes through std::stoi, which throws on a
// non-number. A list key replaces the whole list with the comma-split value. Any other key fails
// the test but lets the case go on.
void set_field(pkg& p, const std::string& key, const std::string& value) {
  if (key == "reason") {
    p.reason = std::stoi(value);
    return;
  }
  // Each list key maps to a pointer to its member, so one loop covers every list field.
  static const std::pair<const char*, sv pkg::*> lists[] = {
      {"depends", &pkg::depends},   {"provides", &pkg::provides}, {"conflicts", &pkg::conflicts},
      {"replaces", &pkg::replaces}, {"groups", &pkg::groups},     {"optdepends", &pkg::optdepends}};
  for (const auto& [name, field] : lists)
    if (key == name) {
      p.*field = split(value, ',');
      return;
    }
  ADD_FAILURE() << "unknown package key " << key;
}

// NAME VERSION k=v... starting at words[at].
std::unique_ptr<pkg> make_pkg(const sv& words, size_t at) {
  auto p = pkg_new();
  p->name = words.at(at);
  p->version = words.at(at + 1);
  // A word without "=" continues the value before it: "optdepends=t: for x".
  sv fields;
  // A first extra word without "=" has nothing to join, so it becomes a field of its own and later
  // fails as an unknown key. For the joined example, the words "optdepends=t:", "for" and "x"
  // become the single list item "t: for x".
  for (size_t i = at + 2; i < words.size(); i++) {
    if (words[i].find('=') == std::string::npos && !fields.empty())
      fields.back() += " " + words[i];
    else
      fields.push_back(words[i]);
  }
  for (const std::string& f : fields) {
    size_t eq = f.find('=');
    // A field without "=" passes the whole word as the key and an empty value. For a list key,
    // that empty value yields an empty list.
    set_field(*p, f.substr(0, eq), eq == std::string::npos ? "" : f.substr(eq + 1));
  }
  return p;
}

// "KEY=a,b" assigns a list setting, and a bare KEY sets a flag to 1. nodeps works both ways:
// "nodeps=N" stores the first number and "nodeps" stores 1. A bare "detail" changes no setting
// here; scene_line records it.
void set_conf(const std::string& arg) {
  size_t eq = arg.find('=');
  std::string key = arg.substr(0, eq);
  if (eq != std::string::npos) {
    sv list = split(arg.substr(eq + 1), ',');
    if (key == "ignorepkg") CF.ignorepkg = list;
    else if (key == "ignoregroup") CF.ignoregroup = list;
    else if (key == "holdpkg") CF.holdpkg = list;
    else if (key == "assume") CF.assume_installed = list;
    else if (key == "nodeps") CF.nodeps = std::stoi(list.at(0));
    else ADD_FAILURE() << "unknown setting " << key;
    return;
  }
  // Flag names map to int members of settings, so one loop sets whichever flag is named.
  static const std::pair<const char*, int settings::*> flags[] = {
      {"noconfirm", &settings::noconfirm}, {"needed", &settings::needed},
      {"asdeps", &settings::asdeps},       {"asexplicit", &settings::asexplicit},
      {"quiet", &settings::quiet},         {"nodeps", &settings::nodeps},
      {"cascade", &settings::cascade},     {"recursive", &settings::recursive},
      {"skipopt", &settings::skipopt}};
  for (const auto& [name, field] : flags)
    if (key == name) {
      CF.*field = 1;
      return;
    }
  if (key != "detail") ADD_FAILURE() << "unknown setting " << key;
}

// The position in CF.repos follows configuration order. A "sync" line must come after the "repo"
// line it names; otherwise the test fails and the package gets repo_index -1.
int repo_pos(const std::string& name) {
  for (size_t i = 0; i < CF.repos.size(); i++)
    if (CF.repos[i].name == name) return static_cast<int>(i);
  ADD_FAILURE() << "unknown repository " << name;
  return -1;
}

// Writes the words after "answers", one per line, to a temporary file and reopens stdin on it, so
// prompts read the answers in order. The name is unlinked at once, and the open stream still reads
// the file. An ASSERT failure returns only from this helper.
void feed_answers(const sv& words) {
  std::string text;
  for (size_t i = 1; i < words.size(); i++) text += words[i] + "\n";
  char path[] = "/tmp/resolve-answers-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  ASSERT_TRUE(std::freopen(path, "r", stdin));
  unlink(path);
}

std::string names(const pkg_refs& list) {
  std::string out;
  // Each package adds " name-version", so two packages give " a-1 b-2" for the caller to put after
  // "install" or "remove".
  for (const pkg* p : list) out += " " + p->name + "-" + p->version;
  return out;
}

std::string detail(const pkg& p) {
  // The old version is printed only when old_pkg is set, and "-" otherwise.
  return "detail " + p.name + " action=" + std::to_string(p.action) +
         " reason=" + std::to_string(p.reason) + " dep_only=" + std::to_string(p.dep_only) +
         " old=" + (p.old_pkg ? p.old_version : "-") + "\n";
}

std::string prefixed(const std::string& text, const char* prefix) {
  std::string out;
  // split drops the trailing empty item, so "x\n" gives one line "out> x\n" and empty output adds
  // nothing.
  for (const std::string& line : split(text, '\n')) out += prefix + line + "\n";
  return out;
}

// State built up over one case's lines: the transaction that every command adds to, the result
// lines in command order, and whether detail lines were asked for.
struct scene_state {
  txn t;
  // The records are owned here, so the pointer given to resolve_add_file_pkg stays valid for the
  // rest of the case.
  pkg_list files;  // records of "file" commands
  std::string results;
  bool details = false;
};

// Every command adds one result line. install (mode 0), upgrade (mode 1), remove and file each
// give "rc N". provider and best give name-version@repo_index or "none". deptest tests against
// LOCAL only. All commands share s.t, so each one sees the work queued by earlier ones.
void run_command(scene_state& s, const sv& w) {
  const std::string& cmd = w[0];
  sv args(w.begin() + 1, w.end());
  if (cmd == "install") {
    s.results += "rc " + std::to_string(resolve_install(args, s.t, 0)) + "\n";
  } else if (cmd == "upgrade") {
    s.results += "rc " + std::to_string(resolve_install(args, s.t, 1)) + "\n";
  } else if (cmd == "remove") {
    s.results += "rc " + std::to_string(resolve_remove(args, s.t)) + "\n";
  } else if (cmd == "file") {
    // Words from index 1 on are NAME VERSION k=v, as for a "local" line.
    s.files.push_back(make_pkg(w, 1));
    s.results += "rc " + std::to_string(resolve_add_file_pkg(s.t, s.files.back().get())) + "\n";
  } else if (cmd == "provider" || cmd == "best") {
    // best takes NAME and an integer MASK. provider takes a dependency string.
    pkg* p = cmd == "provider" ? find_provider(args.at(0))
                               : sync_find_best(args.at(0), std::stoi(args.at(1)));
    s.results += cmd + " " + (p ? p->name + "-" + p->version + "@" + std::to_string(p->repo_index)
                                : std::string("none")) + "\n";
  } else if (cmd == "deptest") {
    s.results += "deptest " + std::to_string(dep_satisfied(args.at(0), &*LOCAL, nullptr)) + "\n";
  } else {
    ADD_FAILURE() << "unknown line " << cmd;
  }
}

void scene_line(scene_state& s, const sv& w) {
  const std::string& kind = w[0];
  if (kind == "repo") {
    CF.repos.push_back(repo_new(w.at(1)));
    // A usage option is read only from the word right after the repository name.
    if (w.size() > 2 && w[2].rfind("usage=", 0) == 0) CF.repos.back().usage = std::stoi(w[2].substr(6));
  } else if (kind == "sync") {
    auto p = make_pkg(w, 2);
    p->repo_index = repo_pos(w.at(1));
    p->repo_name = w.at(1);
    SYNC->push_back(std::move(p));
  } else if (kind == "local") {
    LOCAL->push_back(make_pkg(w, 1));
  } else if (kind == "set") {
    for (size_t i = 1; i < w.size(); i++) set_conf(w[i]);
    s.details = s.details || sv_has(w, "detail");
  } else if (kind == "answers") {
    feed_answers(w);
  } else {
    // The index is cleared before every command, not once per case, so no command starts from an
    // index built before later "local" lines.
    index_reset(local_index());
    run_command(s, w);
  }
}

// Lines before the first "===" are ignored. Blank and "#" lines are skipped only in the scene
// part. After "expect", a "#" line counts as expected text and blank lines are dropped. A missing
// file yields no cases, which the test rejects.
std::vector<fixture_case> fixture_read(const std::string& path) {
  std::ifstream in(path);
  std::vector<fixture_case> out;
  std::string line;
  bool expecting = false;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0) {
      out.push_back({line.substr(4), {}, {}});
      expecting = false;
    } else if (out.empty() || (!expecting && (line.empty() || line[0] == '#'))) {
      continue;
    } else if (line == "expect") {
      expecting = true;
    } else if (expecting) {
      if (!line.empty()) out.back().expected += line + "\n";
    } else {
      out.back().scene.push_back(line);
    }
  }
  return out;
}

std::string fixture_run(const fixture_case& c) {
  // Each case starts from reset settings and resolver state, with empty installed and repository
  // lists. stdin points at /dev/null, so an unanswered question reads end of input.
  conf_reset();
  resolve_reset();
  LOCAL.emplace();
  SYNC.emplace();
  std::freopen("/dev/null", "r", stdin);
  scene_state s;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const std::string& line : c.scene) scene_line(s, split_words(line));
  // Flushing writes out any buffered stdio text before the captures are collected.
  std::fflush(stdout);
  std::fflush(stderr);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  // Output order is fixed: result lines, then the install list, remove list and detail lines, then
  // captured stdout and stderr.
  std::string text = s.results;
  if (!s.t.to_install.empty()) text += "install" + names(s.t.to_install) + "\n";
  if (!s.t.to_remove.empty()) text += "remove" + names(s.t.to_remove) + "\n";
  if (s.details)
    for (const pkg* p : s.t.to_install) text += detail(*p);
  text += prefixed(out, "out> ") + prefixed(err, "err> ");
  // The global lists are dropped and the index cleared, so nothing carries into the next case or
  // another test.
  LOCAL.reset();
  SYNC.reset();
  index_reset(local_index());
  return text;
}

class resolver_cases : public testing::TestWithParam<std::string> {};

// Each case file is one test. Its cases run in file order, with the file and title in any failure
// trace, and an empty or unreadable file fails.
TEST_P(resolver_cases, match_expected_output) {
  std::string path = std::string(TEST_SOURCE_DIR) + "/resolve/cases/" + GetParam();
  std::vector<fixture_case> cases = fixture_read(path);
  ASSERT_FALSE(cases.empty()) << path;
  for (const fixture_case& c : cases) {
    SCOPED_TRACE(GetParam() + ": " + c.title);
    EXPECT_EQ(fixture_run(c), c.expected);
  }
}

// Only ".txt" files are taken. Sorting makes the test order independent of directory order.
std::vector<std::string> case_files() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_SOURCE_DIR) + "/resolve/cases"))
    if (e.path().extension() == ".txt") out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Test names are file names with the four characters of ".txt" cut off, so "remove.txt" becomes
// "remove".
INSTANTIATE_TEST_SUITE_P(files, resolver_cases, testing::ValuesIn(case_files()),
                         [](const auto& info) { return info.param.substr(0, info.param.size() - 4); });

}  // namespace
