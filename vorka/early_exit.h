// Ending the run before any transaction exists.
#pragma once

// Writes "error: " + message + "\n" to stderr and exits with status 1.
// Unlike die it leaves "<dbpath>/tmp" alone: before the configuration is
// read no scratch directory of this run exists, and a user-given database
// path (even "-b /") must not lose a directory called tmp.
[[noreturn]] void early_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
