// Install scriptlets: running one function of a package's .INSTALL text.
#pragma once
#include <string>
#include "pkgdb/pkg.h"

// Runs fn ("pre_install", ...) of p's scriptlet with version and, when not
// empty, old_version. A failure is reported as a warning only.
void run_scriptlet(const pkg& p, const std::string& fn, const std::string& version,
                   const std::string& old_version = "");
