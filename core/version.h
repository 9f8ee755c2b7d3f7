// Version order and dependency expressions.
#pragma once
#include <string>
#include <string_view>

// -1 if a is older than b, 0 equal, 1 newer. Absent versions are "".
int vercmp(std::string_view a, std::string_view b);

enum dep_op { DEP_ANY = 0, DEP_EQ = 1, DEP_GE = 2, DEP_LE = 3, DEP_GT = 4, DEP_LT = 5 };

struct dep {
  std::string name;     // empty when the expression has no name
  std::string version;  // text after the operator; empty when op is DEP_ANY
  int op = DEP_ANY;
};

dep parse_dep(std::string_view expr);
// 1 if a package called name at version satisfies expr. has_version false
// stands for an absent version.
int dep_match(std::string_view expr, std::string_view name, std::string_view version,
              bool has_version = true);
// Applies op to the result of vercmp(candidate, wanted).
int dep_op_holds(int op, int cmp);
