/*
 * Turns SigLevel words into database and package levels: a level word sets db and pkg, each unless
 * its marker is already set, and Database or Package words set the markers; for "Required Database
 * Never", db ends Required and pkg Never.
 */
#include "config/conf.h"

void sig_word(const std::string& word, int& db, int& pkg, bool& db_mark, bool& pkg_mark) {
  int level;
  if (word == "Never") {
    level = SIG_NEVER;
  } else if (word == "Optional") {
    level = SIG_OPTIONAL;
  } else if (word == "Required") {
    level = SIG_REQUIRED;
  } else {
    if (word == "Database") db_mark = true;
    if (word == "Package") pkg_mark = true;
    return;
  }
  if (!db_mark) db = level;
  if (!pkg_mark) pkg = level;
}

void sig_words(const std::string& value, int& db, int& pkg) {
  bool db_mark = false, pkg_mark = false;
  for (const std::string& w : split_words(value)) sig_word(w, db, pkg, db_mark, pkg_mark);
}
