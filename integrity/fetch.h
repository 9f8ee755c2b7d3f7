// Downloads: one URL to one file, and the package files of a transaction
// into the package cache, several at a time in child processes.
#pragma once
#include <string>
#include <string_view>

#include "pkgdb/pkg.h"

// Brings url to target through "<target>.part" and a rename: 0 when target
// holds the download, -1 otherwise (no ".part" remains). "file://" URLs are
// copied; CF.xfercommand, when set, runs through /bin/sh; otherwise wget.
// Prints nothing.
int fetch_url(const std::string& url, const std::string& target);

// The transfer alone: url into the file part (replaced), without a rename.
// 0 when part holds the download; on failure part is removed and -1 given.
int fetch_part(const std::string& url, const std::string& part);

// Downloads every package's file into CF.primary_cache, CF.paralleldownloads
// at a time, checking digest and signature as the repository asks, and sets
// each package's file_path. 0 when every file is in the cache, -1 otherwise.
int fetch_jobs(const pkg_refs& pkgs);

// The shell command that CF.xfercommand gives for one transfer: "%u" and
// "%o" (or, without them, two trailing words) become url and part path as
// single-quoted shell words; output is sent to /dev/null.
std::string xfer_command(const std::string& tmpl, const std::string& url,
                         const std::string& part);

// value as one single-quoted shell word, safe for any bytes but NUL.
std::string shell_quote(std::string_view value);
