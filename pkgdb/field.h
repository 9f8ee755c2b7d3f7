// Table entries that tie a text key (entry file, .PKGINFO) to a pkg field.
#pragma once
#include <string_view>
#include "pkgdb/pkg.h"

enum field_kind { F_STR, F_U64, F_I64, F_I32, F_LIST };

struct pkg_field {
  field_kind kind;
  std::string pkg::*str = nullptr;
  uint64_t pkg::*u64 = nullptr;
  int64_t pkg::*i64 = nullptr;
  int pkg::*i32 = nullptr;
  sv pkg::*list = nullptr;
};

inline pkg_field str_f(std::string pkg::*m) { return {F_STR, m}; }
inline pkg_field u64_f(uint64_t pkg::*m) { return {F_U64, nullptr, m}; }
inline pkg_field i64_f(int64_t pkg::*m) { return {F_I64, nullptr, nullptr, m}; }
inline pkg_field i32_f(int pkg::*m) { return {F_I32, nullptr, nullptr, nullptr, m}; }
inline pkg_field list_f(sv pkg::*m) { return {F_LIST, nullptr, nullptr, nullptr, nullptr, m}; }

// Strings and numbers replace the previous value; lists append.
void set_field(pkg& p, const pkg_field& f, std::string_view value);
