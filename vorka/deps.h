// Repository lookups of the dependency test (-T).
#pragma once
#include <string_view>
#include "pkgdb/pkg.h"

// The first sync package, in repository order and from a repository with
// the Install usage bit, that satisfies spec by its name and version, or
// else through a provides entry; null when none does or SYNC is not loaded.
pkg* find_provider_g(std::string_view spec);
// The usage bits of p's repository; 7 when p has none.
int pkg_usage(const pkg& p);
