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

// Removes "<dbpath>/tmp" (when a database path is set); prints nothing.
void trans_cleanup();

// Makes every failed allocation end the run with "error: out of memory"
// and status 1. Called first thing by each program's main.
void install_oom_handler();
