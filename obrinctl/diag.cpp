/*
 * Prints client diagnostics to standard error and turns a failed allocation into an exit through
 * die.
 */
#include "obrinctl/diag.h"

#include <cstdio>
#include <cstdlib>
#include <new>

void warnbi(std::string_view message) {
  std::fprintf(stderr, "obrin: %.*s\n", static_cast<int>(message.size()), message.data());
}

void die(std::string_view message) {
  warnbi(message);
  std::exit(1);
}

namespace {

[[noreturn]] void out_of_memory() { die("out of memory"); }

}  // namespace

void install_oom_handler() { std::set_new_handler(out_of_memory); }
