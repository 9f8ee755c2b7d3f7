// Dependency matching and provider search over LOCAL, SYNC and the fake
// packages of --assume-installed. Nothing here prints.
#pragma once
#include <string_view>
#include "core/strlist.h"
#include "pkgdb/pkg.h"

// The usage bits of a sync package's repository; 7 when it has none.
int repo_usage(const pkg& p);
// 1 if p's name is in IgnorePkg or one of its groups in IgnoreGroup.
int ignored(const pkg& p);
// 1 if the provides entry satisfies the dependency expression.
int prov_match(std::string_view dep, std::string_view entry);
// 1 if p satisfies dep by its own name and version or through a provides entry.
int pkg_satisfies(std::string_view dep, const pkg& p);
// The weaker test of removal: a provides entry counts only when its whole
// text equals an unversioned dependency.
int pkg_dep_hits(std::string_view dep, const pkg& p);
// Turns CF.assume_installed into fake installed packages, once per process.
void build_assume();
// The fake packages made by build_assume, in argument order.
const pkg_list& assume_pkgs();
// The newest sync package called exactly name in a repository whose usage
// shares a bit with mask; the first one wins a tie. Null if none.
pkg* sync_find_best(std::string_view name, int mask);
// The sync package to install for dep: by name (newest), else the first
// provider in sync order. Null if none.
pkg* find_provider(std::string_view dep);
// 1 if dep is already met: by a name in names, a fake package, or a
// package of pkgs. Either list may be null.
int dep_satisfied(std::string_view dep, const pkg_list* pkgs, const sv* names);
// Forgets the fake packages so that the next build_assume converts again
// (tests).
void resolve_reset();
