/*
 * Reports errors and warnings on stderr, formats into strings, and on fatal paths removes the
 * transaction scratch directory before exiting. scratch_made records whether scratch_make created
 * that directory, which lets trans_cleanup delete it only when it belongs to this run.
 */
#include "core/diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "config/conf.h"
#include "core/files.h"

namespace {

void vreport(const char* prefix, const char* fmt, va_list ap) {
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
}

[[noreturn]] void out_of_memory() {
  // No allocation here: the heap is exhausted.
  static bool busy = false;
  if (busy) std::_Exit(1);  // the clean-up itself ran out of memory
  busy = true;
  std::fputs("error: out of memory\n", stderr);
  trans_cleanup();
  std::exit(1);
}

}  // namespace

void die(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vreport("error: ", fmt, ap);
  va_end(ap);
  trans_cleanup();
  std::exit(1);
}

void warnx(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vreport("warning: ", fmt, ap);
  va_end(ap);
}

std::string xasprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  // The first call only measures; ap2 is a copy because a va_list is used up once passed to
  // vsnprintf.
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(ap2);
    die("vsnprintf");
  }
  std::string s(static_cast<size_t>(n), '\0');
  // size() + 1 leaves room for the terminator vsnprintf writes, which std::string keeps just past
  // its data.
  std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
  va_end(ap2);
  return s;
}

namespace {
bool scratch_made = false;  // this run created the scratch directory
}

std::string scratch_dir() { return CF.dbpath + "/tmp"; }

int scratch_make() {
  std::string dir = scratch_dir();
  // Checked before mkdirp, since afterwards the directory exists either way.
  if (!exists(dir)) scratch_made = true;
  return mkdirp(dir, 0755);
}

void trans_cleanup() {
  // With no database path nothing is known to be ours, and an empty dbpath would make scratch_dir
  // the absolute "/tmp".
  if (CF.dbpath.empty()) return;
  if (!scratch_made && !is_dir(CF.dbpath + "/local")) return;
  rmrf(scratch_dir());
}

void install_oom_handler() { std::set_new_handler(out_of_memory); }
