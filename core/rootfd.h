// Opening paths as seen from inside an installation root: every component,
// symbolic links included, resolves as if the root were "/", so nothing
// outside the root can be reached through a link planted inside it.
#pragma once
#include <string>
#include <sys/types.h>
#include "core/fd.h"

// Opens rel (leading "/" allowed) under root with openat2's
// RESOLVE_IN_ROOT; with root "/" it is a plain open of "/" + rel.
// An invalid descriptor on failure, errno set.
unique_fd root_open(const std::string& root, const std::string& rel, int flags, mode_t mode = 0);
// Creates the directory rel and its missing parents under root (mode for
// each new level) and opens it: an invalid descriptor on failure.
unique_fd root_mkdirs(const std::string& root, const std::string& rel, mode_t mode);
// Creates name in the directory dirfd afresh: whatever is there (a planted
// link or file) is removed first, and the new file is created exclusively
// without following links. An invalid descriptor on failure.
unique_fd create_fresh(int dirfd, const std::string& name, mode_t mode);
