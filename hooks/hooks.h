// Transaction hooks: files "*.hook" in the hook directories.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/strlist.h"
#include "resolve/txn.h"

enum { HOOK_PRE = 1, HOOK_POST = 2 };
enum { HOOK_TYPE_PATH = 1, HOOK_TYPE_PACKAGE = 2 };
enum { HOOK_OP_INSTALL = 1, HOOK_OP_UPGRADE = 2, HOOK_OP_REMOVE = 4 };

struct hook_trigger {
  int type = 0;       // 0 not given, HOOK_TYPE_PATH, HOOK_TYPE_PACKAGE
  int operation = 0;  // HOOK_OP_* bits
  sv targets;
};

struct hook {
  std::vector<hook_trigger> triggers;
  int when = 0;  // HOOK_PRE, HOOK_POST, 0 not given
  int abortonfail = 0;
  std::string exec;
  std::string name;  // file name, without the directory
};

// Loaded hooks sorted by file name; nullopt until hooks_load.
extern std::optional<std::vector<hook>> HOOKS;

int hooks_load(const sv& dirs);
// Parses one hook file's text; nullopt when the hook is not valid.
std::optional<hook> hook_parse(std::string_view text, const std::string& name);
void hooks_free();
// Runs the hooks of one phase: 0, or -1 when an AbortOnFail hook failed.
int hooks_run(int phase, const txn& t, const std::string& root);
