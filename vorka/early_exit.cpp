/*
 * Flushes stdout so earlier output comes first, prints an "error: " line to stderr, and exits with
 * status 1.
 */
#include "vorka/early_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void early_exit(const char* fmt, ...) {
  std::fflush(stdout);
  va_list ap;
  va_start(ap, fmt);
  std::fputs("error: ", stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
  va_end(ap);
  std::exit(1);
}
