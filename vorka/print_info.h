// The package information block of -Qi, -Qp and -Si.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "pkgdb/pkg.h"

// Writes the block for p to stdout. repo is the repository to show; empty
// shows "local" (installed packages and package files).
void print_info(const pkg& p, std::string_view repo = {});
// t as local time ("%a %d %b %Y %I:%M:%S %p %Z"); empty when t is 0 or
// cannot be formatted.
std::string info_date(int64_t t);
