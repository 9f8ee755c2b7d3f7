// Refresh of the repositories' databases ("<name>.db" or "<name>.files")
// under "<dbpath>/sync".
#pragma once
#include <string>

#include "config/conf.h"

// Prints ":: Synchronizing package databases...", then fetches one kind of
// database (".files" when files is non-zero, ".db" otherwise) for every
// repository, warning about each one that cannot be fetched.
void sync_refresh(int files);

// Downloads, and verifies as r.siglevel_db asks, "<dbpath>/sync/<name><suffix>"
// from r's mirrors in order. The copy on disk is replaced only by a download
// that passed its check. 0 when a database was stored, -1 otherwise.
int fetch_db(const repo& r, const std::string& suffix);
