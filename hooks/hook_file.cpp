// Reading hook files and loading the hook directories.
#include <algorithm>
#include <dirent.h>
#include <optional>

#include "core/diag.h"
#include "core/files.h"
#include "core/strlist.h"
#include "hooks/hooks.h"
#include "pkgdb/pkg.h"

// Filled by hooks_load and cleared by hooks_free. While it is nullopt, hooks_run returns at once.
std::optional<std::vector<hook>> HOOKS;

namespace {

// Reads a hook file one line at a time. The current section decides whether a key goes to the
// newest trigger, goes to the action, or is dropped.
struct hook_parser {
  hook h;
  // Points into h.triggers and is retaken after each emplace_back, so growing the vector never
  // leaves it dangling.
  hook_trigger* trigger = nullptr;  // current [Trigger] section
  bool in_action = false;
  bool saw_line = false;
  bool saw_exec = false;

  void header(const std::string& line) {
    // Takes the text between '[' and the first ']', so "[Trigger]" gives "Trigger". A header
    // without ']' is ignored.
    size_t close = line.find(']');
    if (close == std::string::npos) return;
    std::string name = line.substr(1, close - 1);
    if (name == "Trigger") {
      h.triggers.emplace_back();
      trigger = &h.triggers.back();
      in_action = false;
    } else if (name == "Action") {
      trigger = nullptr;
      in_action = true;
    }
  }

  void trigger_key(const std::string& key, const std::string& value) {
    if (key == "Type") {
      // Any Type other than "Package" counts as a path trigger.
      trigger->type = value == "Package" ? HOOK_TYPE_PACKAGE : HOOK_TYPE_PATH;
    } else if (key == "Operation") {
      // Repeated Operation lines add bits, so Install then Remove gives 5. Unknown values add
      // nothing.
      if (value == "Install") trigger->operation |= HOOK_OP_INSTALL;
      else if (value == "Upgrade") trigger->operation |= HOOK_OP_UPGRADE;
      else if (value == "Remove") trigger->operation |= HOOK_OP_REMOVE;
    } else if (key == "Target") {
      trigger->targets.push_back(value);
    }
  }

  void action_key(const std::string& key, const std::string& value) {
    if (key == "When") {
      if (value == "PreTransaction") h.when = HOOK_PRE;
      else if (value == "PostTransaction") h.when = HOOK_POST;
    } else if (key == "Exec") {
      h.exec = value;
      saw_exec = true;
    }
  }

  void line(std::string_view raw) {
    saw_line = true;
    std::string line(raw);
    strip_space(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') return;
    if (line[0] == '[') return header(line);
    // The line is split at the first '=', so "Exec = sh -c a=b" gives the value "sh -c a=b".
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      // AbortOnFail is the only bare word kept, and only inside [Action].
      if (in_action && line == "AbortOnFail") h.abortonfail = 1;
      return;
    }
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    strip_space(key);
    strip_space(value);
    if (trigger) trigger_key(key, value);
    else if (in_action) action_key(key, value);
  }

  bool valid() const {
    // A hook needs at least one [Trigger], an Exec, and a When of PreTransaction or
    // PostTransaction.
    return saw_line && !h.triggers.empty() && saw_exec && (h.when == HOOK_PRE || h.when == HOOK_POST);
  }
};

bool is_hook_name(const std::string& name) {
  // A file named just ".hook" is skipped.
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".hook") == 0;
}

}  // namespace

// Parses one hook file's text; nullopt when the hook is not valid.
std::optional<hook> hook_parse(std::string_view text, const std::string& name) {
  hook_parser p;
  p.h.name = name;
  for_each_line(text, [&](std::string_view l) { p.line(l); });
  if (!p.valid()) return std::nullopt;
  return std::move(p.h);
}

int hooks_load(const sv& dirs) {
  // Each call starts from an empty list, replacing any hooks loaded before.
  HOOKS.emplace();
  sv seen_hook_names;
  for (const std::string& dir : dirs) {
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // A name already loaded from an earlier directory hides later files of that name. An invalid
      // or unreadable file does not hide them.
      if (!is_hook_name(name) || sv_has(seen_hook_names, name)) continue;
      std::string path = dir + "/" + name;
      std::optional<std::string> text = aread(path);
      if (!text) continue;
      std::optional<hook> h = hook_parse(*text, name);
      if (!h) {
        warnx("invalid hook %s", path.c_str());
        continue;
      }
      HOOKS->push_back(std::move(*h));
      seen_hook_names.push_back(name);
    }
    closedir(d);
  }
  // Sorting by file name sets the order in which hooks_run visits hooks, whatever the directory
  // order.
  std::stable_sort(HOOKS->begin(), HOOKS->end(),
                   [](const hook& a, const hook& b) { return a.name < b.name; });
  return 0;
}

void hooks_free() { HOOKS.reset(); }
