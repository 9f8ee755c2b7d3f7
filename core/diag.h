// Diagnostics: fatal errors, warnings, and the out-of-memory path.
#pragma once
#include <string>

// Writes "error: " + message + "\n" to stderr, removes the transaction
// scratch directory and exits with status 1 (stdout is flushed).
[[noreturn]] void die(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes "warning: " + message + "\n" to stderr.
void warnx(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// printf into a new std::string.
std::string xasprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The transaction scratch directory, "<dbpath>/tmp".
std::string scratch_dir();
// Creates the scratch directory (mode 0755, with parents): 0, or -1.
// Remembers whether this run made it.
int scratch_make();
// Removes the scratch directory with everything in it, when it is ours:
// this run made it, or the database path holds a local database. A
// database path that points elsewhere by mistake ("-b /") thus never loses
// a "tmp" directory that vorka did not make. Prints nothing.
void trans_cleanup();

// Makes every failed allocation end the run with "error: out of memory"
// and status 1. Called first thing by each program's main.
void install_oom_handler();
