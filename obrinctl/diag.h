// Diagnostics of the client itself: "obrin: " + message on standard error.
#pragma once
#include <string_view>

// Writes "obrin: " + message + "\n" to standard error.
void warnbi(std::string_view message);

// Like warnbi, then exits with status 1 (standard output is flushed).
// Allocates nothing, so it also serves when memory is exhausted.
[[noreturn]] void die(std::string_view message);

// Makes every failed allocation end the run with "obrin: out of memory"
// and status 1. Called first thing by main.
void install_oom_handler();
